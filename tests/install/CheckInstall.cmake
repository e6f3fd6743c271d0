# Installs the build into a fresh prefix and checks what a desktop needs:
# the program beside its language module, a valid desktop entry and the
# icon at every size of the hicolor theme.
# cmake -DBUILD=<build dir> -DPREFIX=<empty folder> -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

foreach(f bin/quorl bin/quorl409.so share/applications/quorl.desktop)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(NOT IS_DIRECTORY ${PREFIX}/bin OR EXISTS ${PREFIX}/resource)
  message(FATAL_ERROR "unexpected layout under ${PREFIX}")
endif()

execute_process(COMMAND desktop-file-validate ${PREFIX}/share/applications/quorl.desktop
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${rc} ${out}")
endif()
file(STRINGS ${PREFIX}/share/applications/quorl.desktop icon REGEX "^Icon=")
if(NOT icon STREQUAL "Icon=quorl")
  message(FATAL_ERROR "the desktop entry names icon '${icon}'")
endif()

# Each icon is a PNG of its folder's size (width and height in the header).
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/quorl.png)
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "no ${size} pixel icon")
  endif()
  file(READ ${png} head LIMIT 24 HEX)
  string(SUBSTRING ${head} 32 16 dims)
  string(SUBSTRING ${head} 0 16 magic)
  string(SUBSTRING ${dims} 0 8 wh)
  string(SUBSTRING ${dims} 8 8 hh)
  math(EXPR w "0x${wh}")
  math(EXPR h "0x${hh}")
  if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT w EQUAL size OR NOT h EQUAL size)
    message(FATAL_ERROR "${png}: not a ${size} x ${size} PNG (${magic} ${w} x ${h})")
  endif()
endforeach()
