# Writes the menu entry at install time, when the prefix is known, and
# installs it; DESTDIR changes where the file goes but not the path in it.
#
# In: KESTRIX_DESKTOP_TEMPLATE, KESTRIX_DESKTOP_STAGING, KESTRIX_LAUNCHER_DIR,
# KESTRIX_LAUNCHER_NAME, KESTRIX_APPLICATIONS_DIR (install dirs may be
# relative to the prefix).

if(NOT KESTRIX_DESKTOP_TEMPLATE OR NOT KESTRIX_DESKTOP_STAGING)
  message(FATAL_ERROR "InstallDesktopEntry.cmake: the template and staging folder must be given")
endif()

cmake_path(ABSOLUTE_PATH KESTRIX_LAUNCHER_DIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
           OUTPUT_VARIABLE launcher_dir)
set(launcher "${launcher_dir}/${KESTRIX_LAUNCHER_NAME}")

# The Exec key's quoting: an argument holding a reserved character goes in
# double quotes, with " ` $ and \ escaped inside them.
set(exec "${launcher}")
if(exec MATCHES "[ \t\n\"'\\\\<>~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
# Then the escapes of any string value, which readers undo before the
# quoting; and % stands alone only in field codes.
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\n" "\\n" exec "${exec}")
string(REPLACE "\t" "\\t" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")

cmake_path(ABSOLUTE_PATH KESTRIX_APPLICATIONS_DIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
           OUTPUT_VARIABLE applications_dir)

# Each destination gets its own staged copy in the build tree, so installs
# of one build to two prefixes at once cannot hand each other their entry.
string(SHA1 destination "$ENV{DESTDIR}\n${applications_dir}\n${launcher}")
set(staged "${KESTRIX_DESKTOP_STAGING}/${destination}/kestrix.desktop")
set(KESTRIX_DESKTOP_EXEC "${exec}")
configure_file("${KESTRIX_DESKTOP_TEMPLATE}" "${staged}" @ONLY)
file(INSTALL DESTINATION "${applications_dir}" TYPE FILE FILES "${staged}")
