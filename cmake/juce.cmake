# The five JUCE modules the installer uses, compiled once per build tree into one static library.
set(TW_JUCE_MODULES_DIR /usr/share/juce/modules CACHE PATH "JUCE modules folder")
set(TW_JUCE_MODULES juce_core juce_events juce_graphics juce_data_structures juce_gui_basics)

set(TW_JUCE_SOURCES "")
foreach(module IN LISTS TW_JUCE_MODULES)
  list(APPEND TW_JUCE_SOURCES "${TW_JUCE_MODULES_DIR}/${module}/${module}.cpp")
endforeach()

add_library(juce STATIC ${TW_JUCE_SOURCES})
# The core module's compile-date helper expands __DATE__ and __TIME__: the build's date, named in
# its command line, keeps a cached object of another date from being taken for it.
set_source_files_properties("${TW_JUCE_MODULES_DIR}/juce_core/juce_core.cpp" PROPERTIES
  COMPILE_DEFINITIONS "TW_BUILD_DATE=${TW_SOURCE_DATE_EPOCH}")
target_include_directories(juce SYSTEM PUBLIC "${TW_JUCE_MODULES_DIR}")
target_compile_definitions(juce PUBLIC
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_MODULE_AVAILABLE_juce_core=1
  JUCE_MODULE_AVAILABLE_juce_events=1
  JUCE_MODULE_AVAILABLE_juce_graphics=1
  JUCE_MODULE_AVAILABLE_juce_data_structures=1
  JUCE_MODULE_AVAILABLE_juce_gui_basics=1)
target_compile_options(juce PRIVATE -w)

if(WIN32)
  set(TW_MINGW_DEPS "${TW_CACHE_DIR}/mingw")
  if(NOT EXISTS "${TW_MINGW_DEPS}/lib/libpng.a")
    message(FATAL_ERROR "mingw libpng/libjpeg missing in ${TW_MINGW_DEPS}: run scripts/setup.sh")
  endif()
  target_compile_definitions(juce PUBLIC JUCE_DONT_AUTOLINK_TO_WIN32_LIBRARIES=1 JUCE_USE_DIRECTWRITE=0)
  # The image libraries' headers, for the framework's image loaders alone, from a copy in the
  # tree: ccache names them relative to the tree, the same in every tree however deep it lies, so
  # that a release tree finds what the test tree compiled.
  file(COPY "${TW_MINGW_DEPS}/include/" DESTINATION "${CMAKE_BINARY_DIR}/mingw-include")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TW_MINGW_DEPS}/.built-libpng" "${TW_MINGW_DEPS}/.built-libjpeg")
  target_include_directories(juce SYSTEM PRIVATE "${CMAKE_BINARY_DIR}/mingw-include")
  # The framework's DLLs that are not known system DLLs are delay-loaded (see delayload.cmake).
  include(cmake/delayload.cmake)
  set(TW_DELAY_LOADED)
  foreach(dll version winmm wininet wsock32 dxgi)
    tw_delay_import_library(${dll} library)
    list(APPEND TW_DELAY_LOADED "${library}")
  endforeach()
  target_link_libraries(juce PUBLIC
    "${TW_MINGW_DEPS}/lib/libpng.a" "${TW_MINGW_DEPS}/lib/libjpeg.a" z
    uuid ${TW_DELAY_LOADED} ole32 ws2_32 oleaut32 imm32 comdlg32 shlwapi rpcrt4
    gdi32 user32 kernel32 comctl32 shell32 advapi32)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TW_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
  target_link_libraries(juce PUBLIC PkgConfig::TW_FREETYPE png jpeg z Threads::Threads dl rt)
endif()
