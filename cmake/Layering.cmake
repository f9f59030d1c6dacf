# quorvel_layer(<folder> [<folder below> ...])
# A folder's own files (not those of its subfolders) may include headers of its own folder and of the
# folders named after it, which are the folders its library links; a test file (its name ends in
# "Test.cpp" or holds "TestSupport") may also include the shared test helpers in tests/. Any other include
# stops the configure step, so a lower folder can never come to depend on a higher one.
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
endfunction()
