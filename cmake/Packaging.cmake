# Debian packages, made with cpack in a build folder configured with CMAKE_INSTALL_PREFIX=/usr:
#   vorlix          the program and the card tool, with menu entry, icon, metainfo and manual pages
#   libqvtcard1     the qvtcard library
#   libqvtcard-dev  its header, the development link and qvtcard.pc
# Library dependencies come from dpkg-shlibdeps; the fonts and the sound theme the program draws and
# sounds with are named here, libcanberra, which the program loads at its first sound, and Qt SVG,
# whose image format plugin draws the pictures at the sizes the build did not draw. The X11 platform
# plugin comes with libqt6gui6; a Wayland-only session needs Qt's Wayland plugin, recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlix)
set(CPACK_PACKAGE_VERSION ${VORLIX_UPSTREAM_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VORLIX_DEBIAN_REVISION})
set(CPACK_PACKAGE_VENDOR "The Vorlix developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vorlix libqvtcard1 libqvtcard-dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORLIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_VORLIX_PACKAGE_NAME vorlix)
set(CPACK_DEBIAN_VORLIX_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_VORLIX_PACKAGE_DEPENDS "fonts-ipafont-gothic, sound-theme-freedesktop, libcanberra0, libqt6svg6")
set(CPACK_DEBIAN_VORLIX_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, fonts-ipafont-mincho, fonts-motoya-l-maruberi")
set(CPACK_DEBIAN_VORLIX_DESCRIPTION "reading station for a Japanese PC-card pager
Vorlix reads the messages of a Japanese PC-card pager and shows them in
channels, marks them read, deletes and protects them on the card, checks
for new messages and announces them, and forwards pages written as mail
requests over SMTP. The interface is Japanese.

The package also holds vorlix-card, which makes simulated cards for
machines without the card.")

set(CPACK_DEBIAN_LIBQVTCARD1_PACKAGE_NAME libqvtcard1)
set(CPACK_DEBIAN_LIBQVTCARD1_PACKAGE_SECTION libs)
# Its shlibs file for the packages built against it, and the trigger that runs ldconfig; the
# maintainer scripts given here keep CPack from writing ldconfig calls of its own into them.
configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/shlibs.in ${PROJECT_BINARY_DIR}/debian-control/shlibs @ONLY)
set(control ${PROJECT_SOURCE_DIR}/resources/desktop)
set(CPACK_DEBIAN_LIBQVTCARD1_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian-control/shlibs
  ${control}/triggers ${control}/postinst ${control}/postrm)
set(CPACK_DEBIAN_LIBQVTCARD1_DESCRIPTION "pager card driver requests as C functions
qvtcard gives other programs the requests of the pager card's driver as
eleven plain C functions. On Debian it serves the simulated card that
VORLIX_DRIVES maps to a drive letter.")

set(CPACK_DEBIAN_LIBQVTCARD-DEV_PACKAGE_NAME libqvtcard-dev)
set(CPACK_DEBIAN_LIBQVTCARD-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBQVTCARD-DEV_PACKAGE_DEPENDS "libqvtcard1 (= ${VORLIX_PACKAGE_VERSION})")
set(CPACK_DEBIAN_LIBQVTCARD-DEV_DESCRIPTION "pager card driver requests as C functions (development files)
The header qvtcard.h, the link to the library and the pkg-config file
qvtcard.pc for building programs against libqvtcard1.")

include(CPack)
