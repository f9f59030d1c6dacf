# quorvel_layer(<folder> [<folder below> ...])
# A folder's own files (not those of its subfolders) may include headers of its own folder and of the
# folders named after it, which are the folders its library links; a test file (its name ends in
# "Test.cpp" or holds "TestSupport") may also include the shared test helpers in tests/. Any other include
# stops the configure step, so a lower folder can never come to depend on a higher one. The folder's
# system headers are checked as quorvel_system_headers does.
function(quorvel_layer folder)
  set(allowed ${folder} ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    set(allowed_here ${allowed})
    if(name MATCHES "Test\\.cpp$|TestSupport|^Fake")
      list(APPEND allowed_here tests tests/support)
    endif()
    file(STRINGS ${file} includes REGEX "^#include \"[^\"]+/[^\"/]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"(.+)/[^\"/]+\".*$" "\\1" included "${line}")
      if(NOT included IN_LIST allowed_here)
        message(FATAL_ERROR "${folder}/${name} includes a header of ${included}/, which ${folder}/ does not link "
                            "(it may include: ${allowed_here})")
      endif()
    endforeach()
  endforeach()
  quorvel_system_headers(${folder})
endfunction()

# The system libraries that the code reaches through layers of its own: for each, the headers that belong
# to it (a regular expression on the name between the brackets of an #include) and the folders, or single
# files, that may include them. GLib, the drawing libraries, image and PDF reading and ICU belong to
# platform/; GTK and WebKit (with the GLib, GDK and libsoup types their interfaces use) to platform/gui/ and
# the shell. Two benchmarks measure GTK and WebKit themselves, and the build's emblem tool draws with cairo
# before any library of ours exists. SQLite and the JSON library are part of platform/'s own interface.
set(QUORVEL_SYSTEM_LIBRARIES GLib GTK WebKit libsoup cairo HarfBuzz FriBidi FreeType poppler gdk-pixbuf ICU)
set(QUORVEL_HEADERS_GLib "^(glib[.-]|glib/|gio/|gobject/|gmodule)")
set(QUORVEL_USERS_GLib platform platform/gui shell)
set(QUORVEL_HEADERS_GTK "^(gtk/|gdk/)")
set(QUORVEL_USERS_GTK platform/gui shell bench/MinimalWebView.cpp bench/PreviewOpenTiming.cpp)
set(QUORVEL_HEADERS_WebKit "^(webkit/|webkit2/|jsc/)")
set(QUORVEL_USERS_WebKit platform/gui shell bench/MinimalWebView.cpp)
set(QUORVEL_HEADERS_libsoup "^libsoup/")
set(QUORVEL_USERS_libsoup shell)
set(QUORVEL_HEADERS_cairo "^cairo[./-]")
set(QUORVEL_USERS_cairo platform tools/make_emblem.cpp)
set(QUORVEL_HEADERS_HarfBuzz "^(hb[.-]|harfbuzz/)")
set(QUORVEL_USERS_HarfBuzz platform)
set(QUORVEL_HEADERS_FriBidi "^fribidi")
set(QUORVEL_USERS_FriBidi platform)
set(QUORVEL_HEADERS_FreeType "^(ft2build\\.h|freetype)")
set(QUORVEL_USERS_FreeType platform)
set(QUORVEL_HEADERS_poppler "^(poppler|cpp/poppler)")
set(QUORVEL_USERS_poppler platform)
set(QUORVEL_HEADERS_gdk-pixbuf "^gdk-pixbuf/")
set(QUORVEL_USERS_gdk-pixbuf platform platform/gui shell)
set(QUORVEL_HEADERS_ICU "^unicode/")
set(QUORVEL_USERS_ICU platform)

# quorvel_system_headers(<folder> ...)
# Stops the configure step when a file of one of the folders (not of their subfolders) includes a header
# of a library above outside the folders and files allowed to use it.
function(quorvel_system_headers)
  foreach(folder IN LISTS ARGN)
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h
         ${CMAKE_SOURCE_DIR}/${folder}/*.c)
    foreach(file IN LISTS files)
      get_filename_component(name ${file} NAME)
      file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" header "${line}")
        foreach(library IN LISTS QUORVEL_SYSTEM_LIBRARIES)
          if(header MATCHES "${QUORVEL_HEADERS_${library}}" AND NOT folder IN_LIST QUORVEL_USERS_${library}
             AND NOT "${folder}/${name}" IN_LIST QUORVEL_USERS_${library})
            string(REPLACE ";" ", " users "${QUORVEL_USERS_${library}}")
            message(FATAL_ERROR "${folder}/${name} includes <${header}> of ${library}, which only ${users} may use "
                                "directly; elsewhere use the layer of ours in platform/ that wraps it")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endfunction()
