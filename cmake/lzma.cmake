# The LZMA SDK's 7z decoder (C sources from Debian's 7zip source package), extraction only.
set(TW_LZMA_DIR "${TW_CACHE_DIR}/src/7zip/C")
if(NOT EXISTS "${TW_LZMA_DIR}/7zArcIn.c")
  message(FATAL_ERROR "LZMA SDK sources missing in ${TW_LZMA_DIR}: run scripts/setup.sh")
endif()

set(TW_LZMA_FILES
  7zArcIn.c 7zDec.c 7zStream.c 7zBuf.c 7zCrc.c 7zCrcOpt.c
  LzmaDec.c Lzma2Dec.c Bcj2.c Bra.c Bra86.c Delta.c CpuArch.c
  Ppmd7.c Ppmd7Dec.c
  7zAlloc.c 7zFile.c)
list(TRANSFORM TW_LZMA_FILES PREPEND "${TW_LZMA_DIR}/")

add_library(lzma_sdk STATIC ${TW_LZMA_FILES})
target_include_directories(lzma_sdk SYSTEM PUBLIC "${TW_LZMA_DIR}")
target_compile_definitions(lzma_sdk PUBLIC Z7_EXTRACT_ONLY Z7_PPMD_SUPPORT)
set_target_properties(lzma_sdk PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
