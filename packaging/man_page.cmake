# Writes kesto-tag's manual page from its own usage text, so the two cannot
# drift apart. Run as: cmake -DPROGRAM=kesto-tag -DVERSION=x.y.z
# -DOUT=kesto-tag.1 -P man_page.cmake
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE usage RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
# roff reads a backslash as an escape and a line starting with a dot or an
# apostrophe as a request.
string(REPLACE "\\" "\\e" usage "${usage}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" usage "${usage}")
file(WRITE "${OUT}" ".TH KESTO-TAG 1 \"\" \"Kesto-Player ${VERSION}\" \"User Commands\"
.SH NAME
kesto-tag \\- read, verify, search and export video recorder recordings
.SH SYNOPSIS
.B kesto-tag
.I COMMAND ARGUMENTS
.SH DESCRIPTION
.B kesto-tag
is the command-line companion of
.BR kesto-player (1):
it reads recordings exactly as the player does. Its commands and options,
as
.B kesto-tag --help
prints them:
.PP
.nf
${usage}.fi
.SH SEE ALSO
.BR kesto-player (1)
")
