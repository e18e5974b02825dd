# tw_delay_import_library(<dll> <variable>): an import library for <dll> whose functions load the
# DLL on their first call (a delay-import library made with dlltool from the toolchain's own import
# library), its path left in <variable>.
#
# The installer runs elevated from a folder the user can write to (Downloads). DLLs that are not
# among the system's known DLLs would be looked for there first when the program starts; loaded on
# first use instead, they are found after the program has limited the search to the system folder.
find_program(TW_DLLTOOL ${TW_MINGW}-dlltool REQUIRED)
find_program(TW_NM ${TW_MINGW}-nm REQUIRED)

function(tw_delay_import_library dll variable)
  set(folder "${CMAKE_BINARY_DIR}/delayimp")
  set(library "${folder}/lib${dll}_delay.a")
  set(${variable} "${library}" PARENT_SCOPE)
  if(EXISTS "${library}")
    return()
  endif()

  find_library(import_${dll} NAMES ${dll} REQUIRED NO_CACHE)
  execute_process(COMMAND "${TW_NM}" "${import_${dll}}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL " I __imp_[A-Za-z0-9_]+" imports "${symbols}")
  list(TRANSFORM imports REPLACE " I __imp_" "")
  list(REMOVE_DUPLICATES imports)
  list(JOIN imports "\n" exports)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${folder}/${dll}.def" "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n")
  # dlltool names the library's symbols after its output path: given relative to the library's
  # folder, no build path ends up in the program.
  execute_process(COMMAND "${TW_DLLTOOL}" --input-def ${dll}.def --dllname ${dll}.dll
                          --output-delaylib lib${dll}_delay.a.part
                  WORKING_DIRECTORY "${folder}" COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME "${library}.part" "${library}")
endfunction()
