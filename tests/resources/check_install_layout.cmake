cmake_minimum_required(VERSION 3.22)
# Installs the build into PREFIX and checks that each installed file is where the program, the
# desktop, a plug-in host and a packager look for it. Given LV2LS and LV2_URI, the build has the
# plug-ins, and lv2ls must find the LV2 one in the installed bundle.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(failures "")
set(desktop_entry share/applications/com.zelvo_engineering.Vantrel.desktop)
foreach(path
    bin/Vantrel
    bin/vantrel-render
    share/Vantrel/userguide.pdf
    "share/Vantrel/factory/models/Vantrel Clean.nam"
    "share/Vantrel/factory/models/Vantrel Drive.nam"
    "share/Vantrel/factory/cabinets/Vantrel 1x12.wav"
    "share/Vantrel/factory/cabinets/Vantrel 4x12.wav"
    ${desktop_entry}
    share/metainfo/com.zelvo_engineering.Vantrel.metainfo.xml
    share/icons/hicolor/scalable/apps/vantrel.svg
    share/icons/hicolor/16x16/apps/vantrel.png
    share/icons/hicolor/32x32/apps/vantrel.png
    share/icons/hicolor/48x48/apps/vantrel.png
    share/icons/hicolor/128x128/apps/vantrel.png
    share/icons/hicolor/256x256/apps/vantrel.png
    share/man/man1/Vantrel.1.gz
    share/man/man1/vantrel-render.1.gz
    share/doc/vantrel/copyright
    share/doc/vantrel/changelog.gz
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
if(EXISTS ${PREFIX}/${desktop_entry})
  file(STRINGS ${PREFIX}/${desktop_entry} entry)
  foreach(line "Exec=Vantrel" "Icon=vantrel" "Type=Application")
    if(NOT line IN_LIST entry)
      list(APPEND failures "desktop entry lacks ${line}")
    endif()
  endforeach()
endif()
if(EXISTS ${PREFIX}/share/doc/vantrel/copyright)
  file(READ ${PREFIX}/share/doc/vantrel/copyright licence)
  if(NOT licence MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     OR NOT licence MATCHES "\nFiles: \\*\nCopyright: [^\n]+\nLicense: GPL-3\\+\n")
    list(APPEND failures "copyright is not a machine-readable copyright file putting Vantrel under the GPL 3+")
  endif()
endif()

if(LV2LS)
  foreach(path
      lib/lv2/Vantrel.lv2/Vantrel.so
      lib/lv2/Vantrel.lv2/manifest.ttl
      lib/vst3/Vantrel.vst3/Contents/x86_64-linux/Vantrel.so)
    if(NOT EXISTS ${PREFIX}/${path})
      list(APPEND failures "missing ${path}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LV2_PATH=${PREFIX}/lib/lv2 ${LV2LS}
    OUTPUT_VARIABLE listed ERROR_VARIABLE listed)
  if(NOT listed MATCHES "(^|\n)${LV2_URI}(\n|$)")
    list(APPEND failures "lv2ls does not list ${LV2_URI} in the installed bundle: ${listed}")
  endif()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "install layout:\n  ${text}")
endif()
