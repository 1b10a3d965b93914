# cpack -G DEB (scripts/package.sh): the Debian package of the installed tree, lintian clean.

# The Maintainer field and the changelog's signature. Whoever publishes the package sets the
# address that reaches them (-DVANTA_PACKAGE_MAINTAINER="Name <mail>").
set(VANTA_PACKAGE_MAINTAINER "Vanta Maintainers <maintainers@vanta.org>" CACHE STRING
    "Maintainer of the Debian package: a name and a mail address that reaches them")
# Debian revision of the package; a new package of the same sources counts it up.
set(VANTA_PACKAGE_RELEASE 1 CACHE STRING "Debian revision of the package")
set(VANTA_DEB_VERSION ${PROJECT_VERSION}-${VANTA_PACKAGE_RELEASE})

set(VANTA_INSTALL_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vanta)
install(FILES debian/copyright DESTINATION ${VANTA_INSTALL_PACKAGE_DOCDIR})
configure_file(debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian @ONLY)
vanta_install_gzipped(${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian ${VANTA_INSTALL_PACKAGE_DOCDIR})
install(FILES debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME vanta)

set(CPACK_PACKAGE_NAME vanta)
set(CPACK_PACKAGE_VENDOR "Vanta developers")
set(CPACK_PACKAGE_CONTACT "${VANTA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configures serial-to-network modules by AT commands")
# Debian shows these lines as they are: each under 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Vanta finds serial-to-network modules on the network or a serial line,\n"
    "reads and writes their parameters, upgrades their firmware and provisions\n"
    "Wi-Fi modules. It comes with a command-line front end, a module simulator\n"
    "and a TFTP server.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VANTA_PACKAGE_RELEASE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt platform plug-ins: no binary links them, but the window cannot start without them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "socat")
# Library dependencies come from dpkg-shlibdeps, run by our own script: cpack's switch for it
# also writes ldconfig calls into postinst and postrm as soon as a library lies below usr/lib,
# and ours is private (lib/vanta, found by RUNPATH), so the package needs no maintainer script.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/debian/binaries.cmake)
set(CPACK_GENERATOR DEB)
include(CPack)
