# How test programs run: natively inside a throw-away HOME and XDG folders, or, for the Windows
# build, under Wine in a private prefix kept in the build tree.
# Programs that open windows get a private X display (Xvfb with openbox) and, under Wine, the
# prefix that draws through X11.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(TW_TEST_LAUNCHER "${CMAKE_SOURCE_DIR}/scripts/wine-run.sh" --dir "${CMAKE_BINARY_DIR}/wine")
  set(TW_GUI_TEST_LAUNCHER "${CMAKE_SOURCE_DIR}/scripts/gui-test.sh" wine "${CMAKE_BINARY_DIR}/wine")
else()
  set(TW_TEST_LAUNCHER "${CMAKE_SOURCE_DIR}/scripts/isolated-run.sh")
  set(TW_GUI_TEST_LAUNCHER "${CMAKE_SOURCE_DIR}/scripts/gui-test.sh" linux)
endif()

# tw_add_test(<name> [GUI] SOURCES ... LIBS ...): one GoogleTest program, registered as one test.
function(tw_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tw_test_support gtest gtest_main)
  if(T_GUI)
    add_test(NAME ${name} COMMAND ${TW_GUI_TEST_LAUNCHER} $<TARGET_FILE:${name}>)
    # Windows are timed against the desktop's answers: one window test or walk at a time.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK window_walks)
  else()
    add_test(NAME ${name} COMMAND ${TW_TEST_LAUNCHER} $<TARGET_FILE:${name}>)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
