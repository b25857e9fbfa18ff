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

# gamebox_order_start_libraries(MODULE PROGRAM): the shared libraries whose symbols the loader
# looks up most often go first in the toolkit module's list of needed libraries. The page
# engine's ~180 libraries are all bound when the module is loaded (they ask to be bound at
# once), and the loader looks each symbol up library by library in load order: a voice of the
# speech synthesiser binds ~31 000 of its own symbols and came 60th. With these first the
# loader visits ~60 % fewer libraries (counted from LD_DEBUG=bindings). Only libraries the page
# engine loads anyway are named, so nothing more is loaded. The page engine's own processes link
# the same libraries: the same names go first in their order too
# (GAMEBOX_PAGE_ENGINE_FIRST_LIBRARIES, which PROGRAM puts in their environment).
function(gamebox_order_start_libraries module program)
  find_library(GAMEBOX_PAGE_ENGINE_LIBRARY NAMES webkit2gtk-4.1)
  find_program(GAMEBOX_LDD ldd)
  if(NOT GAMEBOX_PAGE_ENGINE_LIBRARY OR NOT GAMEBOX_LDD OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  execute_process(COMMAND ${GAMEBOX_LDD} ${GAMEBOX_PAGE_ENGINE_LIBRARY} OUTPUT_VARIABLE engine_loaded
                  ERROR_QUIET RESULT_VARIABLE engine_failed)
  if(engine_failed)
    return()
  endif()
  # By the loader's work they save, most first (one start-up's bindings on Debian 12).
  set(names libflite_cmu_time_awb.so.1 libyuv.so.0 libc.so.6 libepoxy.so.0 libasound.so.2 libunistring.so.2
            libdbus-1.so.3 libjavascriptcoregtk-4.1.so.0 libsqlite3.so.0 libglib-2.0.so.0)
  set(first "")
  set(first_names "")
  foreach(name ${names})
    string(REPLACE "." "\\." pattern ${name})
    string(REPLACE "+" "\\+" pattern ${pattern})
    if(engine_loaded MATCHES "[\t ]${pattern} => ([^ \n]+)")
      list(APPEND first ${CMAKE_MATCH_1})
      list(APPEND first_names ${name})
    endif()
  endforeach()
  if(first)
    # Link options come before the objects and libraries, so these are needed first.
    target_link_options(${module} PRIVATE "LINKER:--push-state,--no-as-needed" ${first} "LINKER:--pop-state")
    list(JOIN first_names " " first_names)
    target_compile_definitions(${program} PRIVATE GAMEBOX_PAGE_ENGINE_FIRST_LIBRARIES="${first_names}")
  endif()
endfunction()
