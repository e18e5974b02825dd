# The extraction fuzz target (TW_FUZZ): libFuzzer with AddressSanitizer and UndefinedBehavior-
# Sanitizer on everything an input reaches (the foundation library, the LZMA SDK, the platform layer and the extraction). Needs clang.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TW_FUZZ needs clang (configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)")
endif()

# The SDK reads unaligned words on purpose (x86 allows it).
set(TW_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize=alignment -fno-sanitize-recover=all -fno-omit-frame-pointer)
foreach(target tool lzma_sdk product platform extract)
  target_compile_options(${target} PRIVATE ${TW_FUZZ_SANITIZERS} -fsanitize=fuzzer-no-link)
endforeach()
# The SDK's BCJ2 decoder sets up empty streams as a null pointer plus 0.
target_compile_options(lzma_sdk PRIVATE -fno-sanitize=pointer-overflow)

# Run as root for no user, it takes its own account as the desktop's, as the tests do.
add_executable(extraction_fuzz "${CMAKE_SOURCE_DIR}/tests/fuzz/extraction_fuzz.cpp" "${CMAKE_SOURCE_DIR}/tests/support/desktopaccount.cpp")
target_compile_options(extraction_fuzz PRIVATE ${TW_FUZZ_SANITIZERS} -fsanitize=fuzzer)
target_link_options(extraction_fuzz PRIVATE ${TW_FUZZ_SANITIZERS} -fsanitize=fuzzer "-Wl,--wrap=twFindDesktopAccount")
target_link_libraries(extraction_fuzz PRIVATE extract z ${CMAKE_DL_LIBS})
tw_embed_resources(extraction_fuzz)
