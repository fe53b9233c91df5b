# Run when installing (cmake/TamselInstall.cmake): writes the desktop entry ENTRY_TEMPLATE to
# ENTRY_OUTPUT with its Exec line naming the installed program by its full path, so that the
# menu starts it also from a prefix whose bin/ is not on the session's PATH.
file(READ "${ENTRY_TEMPLATE}" entry)
set(program "${CMAKE_INSTALL_PREFIX}/bin/tamsel")
# Quoted as an Exec argument (", `, $ and \ escaped with a backslash, % doubled), then written as
# a desktop entry string, in which a backslash is doubled.
string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" program "${program}")
string(REPLACE "%" "%%" program "${program}")
string(REPLACE "\\" "\\\\" program "${program}")
string(REPLACE "\nExec=tamsel " "\nExec=\"${program}\" " entry "${entry}")
file(WRITE "${ENTRY_OUTPUT}" "${entry}")
