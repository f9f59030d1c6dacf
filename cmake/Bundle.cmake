# Assembles build/QuorvelApp.app from real files (no symbolic links):
#   Contents/MacOS/QuorvelApp            the executable (see the top-level CMakeLists.txt)
#   Contents/Resources/AppIcon.png       drawn at build time by tools/make_emblem
#   Contents/Resources/web/...           the page, its build information, the logo and the Cairo font

set(QUORVEL_BUNDLE_DIR ${CMAKE_BINARY_DIR}/QuorvelApp.app)
set(QUORVEL_RESOURCES_DIR ${QUORVEL_BUNDLE_DIR}/Contents/Resources)
set(QUORVEL_WEB_DIR ${QUORVEL_RESOURCES_DIR}/web)

# The Cairo font ships with the project in third_party/fonts/cairo (with its licence and source note). A
# path given at configure time (-DQUORVEL_CAIRO_FONT=... or the environment variable of the same name)
# takes another copy instead; either way it must carry the pinned digest.
if(NOT QUORVEL_CAIRO_FONT)
  if(NOT "$ENV{QUORVEL_CAIRO_FONT}" STREQUAL "")
    set(QUORVEL_CAIRO_FONT "$ENV{QUORVEL_CAIRO_FONT}")
  else()
    set(QUORVEL_CAIRO_FONT "${CMAKE_SOURCE_DIR}/third_party/fonts/cairo/Cairo-Variable.ttf")
  endif()
endif()
set(QUORVEL_CAIRO_FONT "${QUORVEL_CAIRO_FONT}" CACHE FILEPATH "The Cairo-Variable.ttf the bundle ships")
if(NOT EXISTS "${QUORVEL_CAIRO_FONT}")
  message(FATAL_ERROR "Cairo-Variable.ttf not found; configure with -DQUORVEL_CAIRO_FONT=/path/to/Cairo-Variable.ttf")
endif()

# The pinned digest lives in the marker file the project keeps; a different font would be refused by the
# font guard at run time, so refuse it here already.
set(QUORVEL_FONT_MARKER ${CMAKE_SOURCE_DIR}/web/assets/fonts/.cairo-pinned-source)
file(READ ${QUORVEL_FONT_MARKER} _marker)
string(REGEX MATCHALL "[^ \t\r\n]+" _marker_tokens "${_marker}")
list(GET _marker_tokens 1 _pinned_digest)
file(SHA256 "${QUORVEL_CAIRO_FONT}" _font_digest)
if(NOT _font_digest STREQUAL _pinned_digest)
  message(FATAL_ERROR "${QUORVEL_CAIRO_FONT} has SHA-256 ${_font_digest}; the project pins ${_pinned_digest}")
endif()

find_package(Git QUIET)
set(QUORVEL_SOURCE_REVISION "unknown")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE _rev OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _rev_status ERROR_QUIET)
  if(_rev_status EQUAL 0 AND _rev)
    set(QUORVEL_SOURCE_REVISION "${_rev}")
  endif()
endif()
configure_file(${CMAKE_SOURCE_DIR}/web/build-info.json.in ${CMAKE_BINARY_DIR}/generated/build-info.json @ONLY)

set(_bundle_outputs)
function(quorvel_bundle_copy source destination)
  add_custom_command(OUTPUT ${destination}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${destination}
    DEPENDS ${source} VERBATIM)
  set(_bundle_outputs ${_bundle_outputs} ${destination} PARENT_SCOPE)
endfunction()

foreach(page_file index.html release-styles.css)
  quorvel_bundle_copy(${CMAKE_SOURCE_DIR}/web/${page_file} ${QUORVEL_WEB_DIR}/${page_file})
endforeach()
# app.js is the page's ES modules (web/src) bundled into one classic script (cmake/Page.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/Page.cmake)
list(APPEND _bundle_outputs ${QUORVEL_WEB_DIR}/app.js)
quorvel_bundle_copy(${CMAKE_BINARY_DIR}/generated/build-info.json ${QUORVEL_WEB_DIR}/build-info.json)
quorvel_bundle_copy(${QUORVEL_CAIRO_FONT} ${QUORVEL_WEB_DIR}/assets/fonts/Cairo-Variable.ttf)
quorvel_bundle_copy(${QUORVEL_FONT_MARKER} ${QUORVEL_WEB_DIR}/assets/fonts/.cairo-pinned-source)

# The two images are drawn by our own tool (tools/make_emblem.cpp) into the bundle.
add_custom_command(
  OUTPUT ${QUORVEL_WEB_DIR}/assets/ministry-mark.png ${QUORVEL_RESOURCES_DIR}/AppIcon.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVEL_WEB_DIR}/assets
  COMMAND make_emblem mark ${QUORVEL_WEB_DIR}/assets/ministry-mark.png
  COMMAND make_emblem icon ${QUORVEL_RESOURCES_DIR}/AppIcon.png
  DEPENDS make_emblem VERBATIM)
list(APPEND _bundle_outputs ${QUORVEL_WEB_DIR}/assets/ministry-mark.png ${QUORVEL_RESOURCES_DIR}/AppIcon.png)

add_custom_target(quorvel_bundle_resources ALL DEPENDS ${_bundle_outputs})

# The windowed application is a module inside the bundle, found from the executable's own folder, so that
# the bundle still moves as a whole:
#   Contents/Frameworks/libquorvel-window.so   GTK, WebKit and the window (see shell/CMakeLists.txt)
set(QUORVEL_WINDOW_MODULE_NAME quorvel-window)
set(QUORVEL_WINDOW_MODULE_PATH "../Frameworks/lib${QUORVEL_WINDOW_MODULE_NAME}.so")
