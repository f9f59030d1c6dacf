# The page's script: web/src/main.js and the modules it imports, bundled by esbuild (a pinned development
# dependency in web/package.json; `npm ci` in web/, run by tools/setup.sh) into the bundle's app.js, one
# classic script, so the page needs no module loading from file:// and keeps a strict content policy.
# The page's logic tests run with node's own test runner under the CTest label "web".

find_program(QUORVEL_NODE node REQUIRED)
set(QUORVEL_PAGE_DIR ${CMAKE_SOURCE_DIR}/web)
if(NOT EXISTS ${QUORVEL_PAGE_DIR}/node_modules/esbuild/package.json)
  message(FATAL_ERROR "The page's build tools are missing: run `npm ci` in ${QUORVEL_PAGE_DIR} (tools/setup.sh does)")
endif()

file(GLOB_RECURSE _page_sources CONFIGURE_DEPENDS ${QUORVEL_PAGE_DIR}/src/*.js)
add_custom_command(OUTPUT ${QUORVEL_WEB_DIR}/app.js
  COMMAND ${QUORVEL_NODE} ${QUORVEL_PAGE_DIR}/scripts/bundle.js ${QUORVEL_WEB_DIR}/app.js
  DEPENDS ${_page_sources} ${QUORVEL_PAGE_DIR}/scripts/bundle.js ${QUORVEL_PAGE_DIR}/package-lock.json
  WORKING_DIRECTORY ${QUORVEL_PAGE_DIR}
  COMMENT "Bundling the page's script"
  VERBATIM)

add_test(NAME PageLogic COMMAND ${QUORVEL_NODE} --test test/page/ WORKING_DIRECTORY ${QUORVEL_PAGE_DIR})
set_tests_properties(PageLogic PROPERTIES LABELS "web;display-free")
add_test(NAME PageLint COMMAND ${QUORVEL_NODE} node_modules/eslint/bin/eslint.js . WORKING_DIRECTORY ${QUORVEL_PAGE_DIR})
set_tests_properties(PageLint PROPERTIES LABELS "web;display-free")
