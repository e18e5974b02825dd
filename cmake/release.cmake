# What a release version gives the build, and what a release build must leave out to be
# reproducible.

# tw_release_version(<release> <product variable> <numbers variable>): splits a release X.Y.Z[.B]
# into the product's version X.Y.Z and the four numbers X;Y;Z;B of the version block (B is 0 when
# the release has none). Each number fits the block's 16 bits.
function(tw_release_version release product numbers)
  if(NOT release MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)(\\.([0-9]+))?$")
    message(FATAL_ERROR "a release version is three or four numbers joined by dots (X.Y.Z or X.Y.Z.B), not '${release}'")
  endif()
  set(parts ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
  if(CMAKE_MATCH_5 STREQUAL "")
    list(APPEND parts 0)
  else()
    list(APPEND parts ${CMAKE_MATCH_5})
  endif()
  set(canonical "")
  foreach(part IN LISTS parts)
    # Leading zeros would make "1.07.4" a second name of the version folder "1.7.4".
    if(part MATCHES "^0[0-9]" OR part GREATER 65535)
      message(FATAL_ERROR "each number of a release version is 0 to 65535 without leading zeros, not '${release}'")
    endif()
  endforeach()
  list(SUBLIST parts 0 3 three)
  list(JOIN three "." text)
  set(${product} "${text}" PARENT_SCOPE)
  set(${numbers} "${parts}" PARENT_SCOPE)
endfunction()

# Builds that give the same bytes from the same sources wherever they run: no source or build
# folder in the binaries (the debug information and __FILE__ name files relative to the tree), no
# clock in them (SOURCE_DATE_EPOCH stands for __DATE__ and __TIME__, which the framework's
# compile-date helper uses), and no link time stamp in the Windows program's headers.
set(TW_SOURCE_DATE_EPOCH "" CACHE STRING "Seconds since 1970 that a build writes for its date (default: the last commit's)")
if(TW_SOURCE_DATE_EPOCH STREQUAL "")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TW_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  else()
    execute_process(COMMAND git -C "${CMAKE_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE TW_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT TW_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
      set(TW_SOURCE_DATE_EPOCH 0)
    endif()
  endif()
endif()
