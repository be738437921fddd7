# The texmf.cnf of the Windows build: share/texmf.cnf with the trees named relative to the
# programs' directory, Windows' font folders in place of the POSIX system's, and CR LF line
# ends. Written into the build tree (package-cnf/), where the package and the tests take it.

# Replaces the text `from` of the variable `text`; fails when share/texmf.cnf no longer holds it.
macro(trove_cnf_replace from to)
  string(FIND "${text}" "${from}" trove_cnf_at)
  if(trove_cnf_at EQUAL -1)
    message(FATAL_ERROR "share/texmf.cnf no longer holds the text the Windows build replaces:\n${from}")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
endmacro()

function(trove_win32_texmf_cnf out)
  file(READ ${PROJECT_SOURCE_DIR}/share/texmf.cnf text)
  trove_cnf_replace(
    "% The system's Type 1 fonts with their AFM files (Debian's fonts-urw-base35, gsfonts, and\n% the X11 Type 1 fonts).  These directories have no ls-R, so they are searched on disk.\nSYSTYPE1 = /usr/share/fonts/type1//;/usr/share/fonts/X11/Type1//\n"
    "% Windows' font folders: the system's, and the one of the fonts a user installed without\n% administrator rights.  They have no ls-R, so they are searched on disk.\nSYSFONTS = $SystemRoot/Fonts;$LOCALAPPDATA/Microsoft/Windows/Fonts\nSYSTYPE1 = $SYSFONTS\n")
  trove_cnf_replace("TTFONTS = .;$TEXMF/fonts/truetype//;/usr/share/fonts/truetype//\n"
                    "TTFONTS = .;$TEXMF/fonts/truetype//;$SYSFONTS\n")
  trove_cnf_replace("OPENTYPEFONTS = .;$TEXMF/fonts/opentype//;/usr/share/fonts/opentype//\n"
                    "OPENTYPEFONTS = .;$TEXMF/fonts/opentype//;$SYSFONTS\n")
  string(REPLACE "@DATADIR@" "$SELFAUTODIR/share" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${out} "${text}")
endfunction()

if(WIN32)
  # Not in share/texmf/forge of the build tree, whose own texmf.cnf the programs run there read.
  set(TROVE_WIN32_TEXMF_CNF ${PROJECT_BINARY_DIR}/package-cnf/texmf.cnf)
  trove_win32_texmf_cnf(${TROVE_WIN32_TEXMF_CNF})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/share/texmf.cnf)
endif()
