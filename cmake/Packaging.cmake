# What the install carries beside the program: the menu entry, the icons, the AppStream
# metainfo (its releases read from CHANGELOG.md, its screenshots from packaging/screenshots/),
# the manual page made from --help, and the licence, README and changelog.
include(GNUInstallDirs)

set(KEL_APP_ID com.quillmarsh.kelvarine)
set(KEL_DEVELOPER_ID com.quillmarsh)
# Placeholders until the project has a public home: a release passes its own.
set(KEL_HOMEPAGE "https://kelvarine.example.org/" CACHE STRING "Project homepage; screenshots are published under it")
set(KEL_BUGTRACKER "https://kelvarine.example.org/issues" CACHE STRING "Where players report bugs")
set(KEL_ICON_SIZES 16 24 32 48 64 128 256 512)

# The screenshots a software centre shows, in order (file under packaging/screenshots/, caption).
# tools/screenshots.sh makes them with the game's own --screenshot at fixed times.
set(KEL_SCREENSHOTS
  "campaign.png|Aim a burn and watch the forecast of the flight"
  "level-select.png|Fifty levels in five stages"
  "overworld.png|The surface expedition"
  "settings-controls.png|Every control rebindable, for the keyboard and the pad")

function(kel_xml_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "`" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# <release> entries from the "## [X.Y.Z] - YYYY-MM-DD" headings of the changelog, newest
# first, each described by the first paragraph under its heading.
function(kel_releases_from_changelog changelog out)
  file(STRINGS "${changelog}" lines)
  set(xml "")
  set(version "")
  set(para "")
  set(state none)
  foreach(line IN LISTS lines)
    if(line MATCHES "^## \\[([0-9]+\\.[0-9]+\\.[0-9]+)\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
      if(state STREQUAL "para" OR state STREQUAL "head")
        message(FATAL_ERROR "CHANGELOG.md: release ${version} has no paragraph under its heading")
      endif()
      set(version "${CMAKE_MATCH_1}")
      set(date "${CMAKE_MATCH_2}")
      set(state head)
      set(para "")
    elseif(line MATCHES "^#")
      if(state STREQUAL "para")
        set(state done)
      elseif(state STREQUAL "head")
        message(FATAL_ERROR "CHANGELOG.md: release ${version} has no paragraph under its heading")
      endif()
    elseif(state STREQUAL "head" OR state STREQUAL "para")
      string(STRIP "${line}" line)
      if(line STREQUAL "")
        if(state STREQUAL "para")
          set(state done)
        endif()
      else()
        set(state para)
        string(APPEND para " ${line}")
      endif()
    endif()
    if(state STREQUAL "done")
      string(STRIP "${para}" para)
      kel_xml_text(para "${para}")
      string(APPEND xml "    <release version=\"${version}\" date=\"${date}\">\n"
                        "      <description>\n        <p>${para}</p>\n      </description>\n    </release>\n")
      set(state none)
    endif()
  endforeach()
  if(state STREQUAL "para")
    string(STRIP "${para}" para)
    kel_xml_text(para "${para}")
    string(APPEND xml "    <release version=\"${version}\" date=\"${date}\">\n"
                      "      <description>\n        <p>${para}</p>\n      </description>\n    </release>\n")
  endif()
  set(${out} "${xml}" PARENT_SCOPE)
endfunction()

kel_releases_from_changelog(${CMAKE_SOURCE_DIR}/CHANGELOG.md KEL_RELEASES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md)

set(KEL_SCREENSHOTS_XML "")
set(_first ON)
set(_home "${KEL_HOMEPAGE}")
if(_home MATCHES "^(.*[^/])/+$")
  set(_home "${CMAKE_MATCH_1}")
endif()
foreach(_shot IN LISTS KEL_SCREENSHOTS)
  string(REPLACE "|" ";" _parts "${_shot}")
  list(GET _parts 0 _file)
  list(GET _parts 1 _caption)
  set(_png ${CMAKE_SOURCE_DIR}/packaging/screenshots/${_file})
  if(NOT EXISTS ${_png})
    message(FATAL_ERROR "missing screenshot ${_png} (tools/screenshots.sh makes it)")
  endif()
  # The PNG's own size, from its IHDR (bytes 16..23).
  file(READ ${_png} _head LIMIT 24 HEX)
  string(SUBSTRING "${_head}" 32 8 _w)
  string(SUBSTRING "${_head}" 40 8 _h)
  math(EXPR _w "0x${_w}")
  math(EXPR _h "0x${_h}")
  kel_xml_text(_caption "${_caption}")
  set(_type "")
  if(_first)
    set(_type " type=\"default\"")
    set(_first OFF)
  endif()
  string(APPEND KEL_SCREENSHOTS_XML "    <screenshot${_type}>\n      <caption>${_caption}</caption>\n"
         "      <image type=\"source\" width=\"${_w}\" height=\"${_h}\">${_home}/screenshots/${_file}</image>\n"
         "    </screenshot>\n")
endforeach()
set(KEL_SCREENSHOTS "${KEL_SCREENSHOTS_XML}")
set(KEL_METAINFO ${CMAKE_BINARY_DIR}/${KEL_APP_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/${KEL_APP_ID}.metainfo.xml.in ${KEL_METAINFO} @ONLY)

# Desktop integration (component "desktop"): the menu entry, whose Exec is the installed
# program wherever the prefix puts it, the icon in the hicolor sizes (tools/icongen) and the
# metainfo.
foreach(_size IN LISTS KEL_ICON_SIZES)
  install(FILES art/icons/kelvarine-${_size}.png RENAME ${KEL_APP_ID}.png COMPONENT desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${KEL_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
install(CODE "set(KEL_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvarine\")
  configure_file(\"${CMAKE_SOURCE_DIR}/packaging/linux/${KEL_APP_ID}.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/${KEL_APP_ID}.desktop\" @ONLY)" COMPONENT desktop)
install(FILES ${CMAKE_BINARY_DIR}/${KEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)

# Documentation (component "docs"): the licence, README and changelog, and the manual page,
# written from the built program's --help so it lists exactly the switches it takes.
install(FILES LICENSE README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvarine COMPONENT docs)
if(NOT CMAKE_CROSSCOMPILING)
  set(KEL_MANPAGE ${CMAKE_BINARY_DIR}/kelvarine.6)
  add_custom_command(OUTPUT ${KEL_MANPAGE}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:kelvarine> -DOUT=${KEL_MANPAGE}
            -P ${CMAKE_SOURCE_DIR}/packaging/linux/manpage.cmake
    DEPENDS kelvarine ${CMAKE_SOURCE_DIR}/packaging/linux/manpage.cmake
    COMMENT "Writing the manual page from kelvarine --help" VERBATIM)
  add_custom_target(kelvarine_manpage ALL DEPENDS ${KEL_MANPAGE})
  install(FILES ${KEL_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT docs)
endif()
