# How test programs run: natively inside a throw-away HOME and XDG folders, or, for the Windows
# build, under Wine in a private prefix kept in the build tree.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(TW_TEST_LAUNCHER "${CMAKE_SOURCE_DIR}/scripts/wine-run.sh" --dir "${CMAKE_BINARY_DIR}/wine")
else()
  set(TW_TEST_LAUNCHER "${CMAKE_SOURCE_DIR}/scripts/isolated-run.sh")
endif()

# tw_add_test(<name> SOURCES ... LIBS ...): one GoogleTest program, registered as one test.
function(tw_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tw_test_support gtest gtest_main)
  add_test(NAME ${name} COMMAND ${TW_TEST_LAUNCHER} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
