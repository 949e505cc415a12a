# The Debian package, made by `cpack -G DEB` (scripts/package) in a build
# configured with the prefix /usr: the program and the policy carry the
# helper's path from configure time, so the package installs to that prefix
# and no other.

# What Debian asks of every package: the copyright and the changelog in
# /usr/share/doc/kestrix, the changelog compressed as dpkg's own tools do it
# (-n: no name or time stamp in the header, so the bytes do not change
# between builds). They install with any prefix, as the manual page does.
set(KESTRIX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kestrix)
set(kestrix_changelog_gz ${CMAKE_BINARY_DIR}/dist/changelog.gz)
add_custom_command(
  OUTPUT ${kestrix_changelog_gz}
  COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" gzip ${PROJECT_SOURCE_DIR}/dist/changelog
          ${kestrix_changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/changelog
  COMMENT "Compressing the changelog"
  VERBATIM
)
add_custom_target(kestrix_changelog ALL DEPENDS ${kestrix_changelog_gz})
install(FILES dist/copyright ${kestrix_changelog_gz} DESTINATION ${KESTRIX_DOC_DIR})

# The manual page, one for both commands, compressed the same way.
set(kestrix_man_pages)
foreach(page kestrix.1 kestrix-launch.1)
  set(gz ${CMAKE_BINARY_DIR}/dist/${page}.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" gzip ${PROJECT_SOURCE_DIR}/dist/${page} ${gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/${page}
    VERBATIM
  )
  list(APPEND kestrix_man_pages ${gz})
endforeach()
add_custom_target(kestrix_man_pages ALL DEPENDS ${kestrix_man_pages})
install(FILES ${kestrix_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The bash completion, under the command's own name: bash-completion loads
# it from there the first time kestrix is completed.
install(FILES dist/kestrix.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kestrix)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kestrix developers")
set(CPACK_PACKAGE_CONTACT "The Kestrix developers <kestrix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps the hosts file filled with the servers you visit")
set(CPACK_PACKAGE_DESCRIPTION [=[
Kestrix keeps /etc/hosts filled with the addresses of the servers you
visit, so that their names are found without asking a name server.
Type server names, web addresses or IP addresses; Kestrix cuts them down
to server names, looks them up over DNS and writes them to the hosts file,
keeping a copy of the old one. It can also check stored addresses against
DNS, delete servers, collect server names from browser bookmarks, report
what it did, and work out of sight in the system tray.

Kestrix itself never runs as root: a small helper, started through pkexec
after the administrator's password, writes /etc/hosts.]=])
# The package is installed where the build was configured to look for it.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

# kestrix_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kestrix.example.org/)
# The libraries' own shlibs give the library packages (dpkg-shlibdeps);
# pkexec starts the helper that saves /etc/hosts, and brings polkitd.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS pkexec)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
