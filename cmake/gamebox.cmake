# Helpers shared by the folders' CMakeLists.

# gamebox_test(NAME src...): one GoogleTest executable for one module, run by CTest
# (through the cross-compiling emulator where there is one). Each joins the target unit_tests,
# which builds what the unit tests need and nothing else (the sanitizer build makes only that).
function(gamebox_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 300)
  if(NOT TARGET unit_tests)
    add_custom_target(unit_tests)
  endif()
  add_dependencies(unit_tests ${name})
endfunction()

# gamebox_library(TARGET FOLDERS folder... [EXCLUDE regex] [LINK item...]
#                 [TESTS name [TEST_FOLDERS folder...] [TEST_EXCLUDE regex] [TEST_LINK item...]])
# One library of the tree: a static library of the *.cpp in FOLDERS (paths from the top of the
# tree) but their *_test.cpp and any file EXCLUDE matches, which owns those folders
# (gamebox_layer) and links LINK (target_link_libraries arguments, PUBLIC/PRIVATE included).
# With the tests built, TESTS names one GoogleTest executable of the *_test.cpp in the same
# folders (or in TEST_FOLDERS) but those TEST_EXCLUDE matches, linked with the library and
# TEST_LINK; a library without test files gets none.
function(gamebox_library target)
  cmake_parse_arguments(L "" "EXCLUDE;TESTS;TEST_EXCLUDE" "FOLDERS;LINK;TEST_FOLDERS;TEST_LINK" ${ARGN})
  set(globs "")
  foreach(folder ${L_FOLDERS})
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  add_library(${target} STATIC ${sources})
  gamebox_layer(${target} ${L_FOLDERS})
  if(L_LINK)
    target_link_libraries(${target} ${L_LINK})
  endif()

  if(NOT GAMEBOX_TESTS OR NOT L_TESTS)
    return()
  endif()
  if(NOT L_TEST_FOLDERS)
    set(L_TEST_FOLDERS ${L_FOLDERS})
  endif()
  set(globs "")
  foreach(folder ${L_TEST_FOLDERS})
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${folder}/*_test.cpp)
  endforeach()
  file(GLOB test_sources CONFIGURE_DEPENDS ${globs})
  if(L_TEST_EXCLUDE)
    list(FILTER test_sources EXCLUDE REGEX "${L_TEST_EXCLUDE}")
  endif()
  if(test_sources)
    gamebox_test(${L_TESTS} SOURCES ${test_sources} LIBS ${target} ${L_TEST_LINK})
  endif()
endfunction()

# gamebox_layer(TARGET folder...): the folders of the tree this library owns. Each library
# gets an include root of its own in the build tree holding only links to its folders
# (build/include/gamebox_portal/portal -> portal/), so a file sees its own library's headers
# and those of the libraries it links, and an include from a higher layer fails to compile.
function(gamebox_layer target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(folder ${ARGN})
    set(link ${root}/${folder})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    set(target_folder ${CMAKE_SOURCE_DIR}/${folder})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(NOT current STREQUAL target_folder)
        file(REMOVE ${link})  # the tree moved since the last configure
      endif()
    endif()
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${target_folder} ${link} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# gamebox_build_id(TARGET...): the targets get "gamebox_build_id.h", whose GAMEBOX_BUILD_ID
# changes with any source of the tree or the build's configuration, so that two halves of
# the program built apart can tell (the Linux program refuses a toolkit module of another
# build). Worked out at every build; the header changes only with the id.
function(gamebox_build_id)
  set(folder ${CMAKE_BINARY_DIR}/generated/build_id)
  set(header ${folder}/gamebox_build_id.h)
  if(NOT TARGET gamebox_build_id)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
         ${CMAKE_SOURCE_DIR}/text/* ${CMAKE_SOURCE_DIR}/platform/* ${CMAKE_SOURCE_DIR}/portal/*
         ${CMAKE_SOURCE_DIR}/ui/* ${CMAKE_SOURCE_DIR}/desktop/* ${CMAKE_SOURCE_DIR}/game/*
         ${CMAKE_SOURCE_DIR}/lobby/* ${CMAKE_SOURCE_DIR}/cmake/*)
    # The top CMakeLists.txt by name: a recursive pattern for it would also find every
    # CMakeLists.txt under the build folders (the compiler checks of another build's configure
    # make some), and the id would change while that build runs.
    list(APPEND sources CMakeLists.txt)
    list(TRANSFORM sources PREPEND ${CMAKE_SOURCE_DIR}/)
    list(JOIN sources "\n" listed)
    file(CONFIGURE OUTPUT ${folder}/sources.txt CONTENT "${listed}\n" @ONLY)
    set(configuration "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} ${CMAKE_BUILD_TYPE}")
    string(APPEND configuration " sanitize=${GAMEBOX_SANITIZE} fuzz=${GAMEBOX_FUZZ}")
    add_custom_target(gamebox_build_id
                      COMMAND ${CMAKE_COMMAND} -DSOURCES=${folder}/sources.txt "-DCONFIGURATION=${configuration}"
                              -DOUTPUT=${header} -P ${CMAKE_SOURCE_DIR}/cmake/build_id.cmake
                      BYPRODUCTS ${header} VERBATIM)
  endif()
  foreach(target ${ARGN})
    add_dependencies(${target} gamebox_build_id)
    target_include_directories(${target} PRIVATE ${folder})
  endforeach()
endfunction()
