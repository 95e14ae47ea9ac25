cmake_minimum_required(VERSION 3.22)
# Installs the build into PREFIX and checks that each installed file is where the program, the
# desktop and a packager look for it.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(failures "")
foreach(path
    bin/Vantrel
    share/Vantrel/userguide.pdf
    "share/Vantrel/factory/models/Vantrel Clean.nam"
    "share/Vantrel/factory/models/Vantrel Drive.nam"
    "share/Vantrel/factory/cabinets/Vantrel 1x12.wav"
    "share/Vantrel/factory/cabinets/Vantrel 4x12.wav"
    share/applications/vantrel.desktop
    share/icons/hicolor/scalable/apps/vantrel.svg
    share/doc/vantrel/LICENSE
    share/doc/vantrel/THIRD_PARTY_NOTICES.md)
  if(NOT EXISTS "${PREFIX}/${path}")
    list(APPEND failures "missing ${path}")
  endif()
endforeach()

if(EXISTS ${PREFIX}/bin/Vantrel)
  file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${PREFIX}/bin/Vantrel RESOLVED_DEPENDENCIES_VAR libraries
    UNRESOLVED_DEPENDENCIES_VAR unresolved)
  if(unresolved)
    list(APPEND failures "bin/Vantrel needs libraries that cannot be found: ${unresolved}")
  endif()
endif()
if(EXISTS ${PREFIX}/share/Vantrel/userguide.pdf)
  file(READ ${PREFIX}/share/Vantrel/userguide.pdf magic LIMIT 5 HEX)
  file(SIZE ${PREFIX}/share/Vantrel/userguide.pdf size)
  # A guide of several pages of text runs to tens of kilobytes; an empty groff run to about one.
  if(NOT magic STREQUAL "255044462d" OR size LESS 20000)  # "%PDF-"
    list(APPEND failures "userguide.pdf is not a full PDF (${size} bytes)")
  endif()
endif()
if(EXISTS ${PREFIX}/share/applications/vantrel.desktop)
  file(STRINGS ${PREFIX}/share/applications/vantrel.desktop entry)
  foreach(line "Exec=Vantrel" "Icon=vantrel" "Type=Application")
    if(NOT line IN_LIST entry)
      list(APPEND failures "desktop entry lacks ${line}")
    endif()
  endforeach()
endif()
if(EXISTS ${PREFIX}/share/doc/vantrel/LICENSE)
  file(READ ${PREFIX}/share/doc/vantrel/LICENSE licence LIMIT 200)
  if(NOT licence MATCHES "GNU GENERAL PUBLIC LICENSE[ \n]+Version 3")
    list(APPEND failures "LICENSE is not the GPL version 3")
  endif()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "install layout:\n  ${text}")
endif()
