# The build's include rules (cmake/Layering.cmake) on small source trees of their own: each case writes one
# file and a CMakeLists.txt that applies the rule its folder gets in the build, configures that tree, and
# expects the configure step to pass or to stop with a message naming the file and what it included.
#   cmake -DLAYERING=<cmake/Layering.cmake> -DWORK=<scratch folder> -P layering_rules.cmake

# expect(<case> <file> <text> <rule> <expected>): <expected> is PASS or a regular expression that the
# configure error must match.
function(expect name file text rule expected)
  set(root ${WORK}/${name})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${file} "${text}\n")
  file(WRITE ${root}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)\nproject(layering NONE)\n"
                                    "include(${LAYERING})\n${rule}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${root} -B ${root}/build
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
  if(expected STREQUAL "PASS")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${name}: refused, but it is allowed: ${output}")
    endif()
  elseif(result EQUAL 0)
    message(SEND_ERROR "${name}: passed, but it must stop the configure step")
  elseif(NOT output MATCHES "${expected}")
    message(SEND_ERROR "${name}: stopped with \"${output}\", expected a match of \"${expected}\"")
  endif()
endfunction()

set(layer_report "quorvel_layer(report platform)")
set(layer_shell "quorvel_layer(shell platform/gui export bridge report platform)")

# Refused: each wrapped library used outside the folders it belongs to, and an upward include.
expect(icu_in_report report/ReportText.cpp "#include <unicode/normalizer2.h>" "${layer_report}"
       "report/ReportText.cpp includes <unicode/normalizer2.h> of ICU, which only platform may use")
expect(cairo_in_a_test report/ReportRenderTest.cpp "#include <gtest/gtest.h>\n#include <cairo.h>" "${layer_report}"
       "report/ReportRenderTest.cpp includes <cairo.h> of cairo")
expect(quoted_harfbuzz report/TableDrawing.cpp "#include \"hb.h\"" "${layer_report}"
       "report/TableDrawing.cpp includes <hb.h> of HarfBuzz")
expect(glib_in_app app/AttendanceAppDelegate.cpp "#include <glib-unix.h>"
       "quorvel_layer(app shell bridge export storage report platform platform/gui)"
       "app/AttendanceAppDelegate.cpp includes <glib-unix.h> of GLib, which only platform, platform/gui, shell")
expect(gdk_pixbuf_in_tests tests/HostileWorkerInputTest.cpp "#include <gdk-pixbuf/gdk-pixbuf.h>"
       "quorvel_system_headers(tests)" "tests/HostileWorkerInputTest.cpp includes <gdk-pixbuf/gdk-pixbuf.h> of gdk-pixbuf")
expect(poppler_in_selftest selftest/ReleasePDFAcceptance.cpp "#include <poppler/cpp/poppler-document.h>"
       "quorvel_layer(selftest export storage report platform)" "of poppler")
expect(gtk_in_another_bench bench/ExportBench.cpp "#include <gtk/gtk.h>" "quorvel_system_headers(bench)" "of GTK")
expect(cairo_in_another_tool tools/other_tool.cpp "#include <cairo.h>" "quorvel_system_headers(tools)" "of cairo")
expect(upward_include bridge/StateTransfers.cpp "#include \"app/AttendanceAppDelegate.h\""
       "quorvel_layer(bridge storage platform)"
       "bridge/StateTransfers.cpp includes a header of app/, which bridge/ does not link")

# Allowed: the layers that wrap the libraries, the shell on GTK and WebKit, the named exceptions, and the
# libraries that are part of platform/'s interface.
expect(platform_wraps platform/TextLine.cpp
       "#include <cairo.h>\n#include <cairo-pdf.h>\n#include <hb-ft.h>\n#include <fribidi.h>\n#include <ft2build.h>\n#include <unicode/uchar.h>\n#include <glib.h>\n#include <gio/gio.h>\n#include <poppler/cpp/poppler-page.h>\n#include <gdk-pixbuf/gdk-pixbuf.h>"
       "quorvel_layer(platform)" PASS)
expect(shell_on_gtk shell/WebsitePanel.cpp
       "#include <gtk/gtk.h>\n#include <glib-unix.h>\n#include <libsoup/soup.h>\n#include <webkit/webkit.h>\n#include \"platform/gui/Application.h\""
       "${layer_shell}" PASS)
expect(webkit_floor bench/MinimalWebView.cpp "#include <gtk/gtk.h>\n#include <webkit/webkit.h>"
       "quorvel_system_headers(bench)" PASS)
expect(emblem_tool tools/make_emblem.cpp "#include <cairo.h>" "quorvel_system_headers(tools)" PASS)
expect(sqlite_and_json storage/StoreConnection.cpp "#include <sqlite3.h>\n#include <nlohmann/json.hpp>"
       "quorvel_layer(storage platform)" PASS)
