# Helpers shared by the folders' CMakeLists.

# gamebox_test(NAME src...): one GoogleTest executable for one module, run by CTest
# (through the cross-compiling emulator where there is one).
function(gamebox_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 300)
endfunction()
