# GoogleTest from Debian's source copy, built with the tree's own compiler (native, mingw or
# sanitized), so the tests link against a matching library in every build.
set(TW_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(${TW_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Test code: light optimisation and line tables, as the tests' own sources (tests/CMakeLists.txt).
target_compile_options(gtest PRIVATE -Og -g1)
target_compile_options(gtest_main PRIVATE -Og -g1)
