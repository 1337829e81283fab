# Writes the section-6 manual page OUT from what the built program EXE prints for --help:
# the switch table, the usage line and the note on the save file come from the program
# itself, so the page and --help never drift apart. Only the prose around them lives here.
#   cmake -DEXE=build/kelvarine -DOUT=build/kelvarine.6 -P packaging/linux/manpage.cmake
if(NOT EXE OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DEXE=<kelvarine> -DOUT=<page> -P manpage.cmake")
endif()

execute_process(COMMAND "${EXE}" --help RESULT_VARIABLE rc OUTPUT_VARIABLE help ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${EXE} --help failed (${rc}): ${err}")
endif()

# Text for roff: backslashes and hyphens escaped, the few non-ASCII marks --help uses named.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "—" "\\(em" text "${text}")
  string(REPLACE "–" "\\(en" text "${text}")
  string(REPLACE "·" "\\(md" text "${text}")
  string(REPLACE "×" "\\(mu" text "${text}")
  # A line that starts with a dot or an apostrophe would be read as a request.
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
set(version "")
set(options "")
set(files "")
set(in_table OFF)
foreach(line IN LISTS lines)
  if(version STREQUAL "" AND line MATCHES "^Kelvarine ([0-9][^ ]*)")
    set(version "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  (--[^ ]+)   *(.*)$")
    set(in_table ON)
    set(sw "${CMAKE_MATCH_1}")
    set(what "${CMAKE_MATCH_2}")
    # "--name=VALUE": the name in bold, the value's placeholder in italics.
    if(sw MATCHES "^(--[^=]+)=(.+)$")
      roff_text(name "${CMAKE_MATCH_1}")
      roff_text(value "${CMAKE_MATCH_2}")
      set(tag "\\fB${name}\\fR=\\fI${value}\\fR")
    else()
      roff_text(name "${sw}")
      set(tag "\\fB${name}\\fR")
    endif()
    roff_text(what "${what}")
    string(APPEND options ".TP\n${tag}\n${what}\n")
  elseif(in_table AND NOT line STREQUAL "")
    roff_text(text "${line}")
    string(APPEND files "${text}\n")
  endif()
endforeach()
if(version STREQUAL "" OR options STREQUAL "")
  message(FATAL_ERROR "${EXE} --help printed no version or no switches:\n${help}")
endif()

set(page ".\\\" The manual page of kelvarine, made from its --help by packaging/linux/manpage.cmake.
.TH KELVARINE 6 \"\" \"Kelvarine ${version}\" \"Games\"
.SH NAME
kelvarine \\- steer a frozen planet across space to a new sun
.SH SYNOPSIS
.B kelvarine
.RI [ SWITCH ]...
.SH DESCRIPTION
Kelvarine is a space game. Its home planet's sun is dying, and the player steers the
whole frozen planet across space to a new one. In the sector campaign, fifty levels in
five stages, the player pulls back anywhere on the screen to aim a burn, lets go to fire
it, and slingshots through the gravity of stars, gas giants, black holes and embers to
reach a warm orbit before the core freezes. The surface expedition is a 3D level on the
planet's surface, reached from the main menu.
.PP
The game is played with the mouse, a touch screen, the keyboard or a gamepad; every
control can be rebound on the CONTROLS page of the settings panel. The intro film plays
on every start; its SKIP button, Esc or the pad's B button skips it.
.SH OPTIONS
${options}.SH FILES
${files}.SH EXIT STATUS
0 when the program ends normally (or every gate of
.B \\-\\-gates
passed), 1 when a self-check gate failed or a screenshot or replay could not be used,
2 for a switch value that cannot be honoured.
.SH SEE ALSO
The README and CHANGELOG installed under
.IR share/doc/kelvarine/ .
")
file(WRITE "${OUT}" "${page}")
