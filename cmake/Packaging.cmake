# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# What a desktop installs besides the programs, and the Debian package made from it:
#   cmake --build build --target package    (or: cd build && cpack -G DEB)
include(GNUInstallDirs)

# Manual pages and the Debian changelog go in compressed, as Debian wants them.
set(orvanta_gz_files)
foreach(page orvanta.1 orvanta-cli.1 orvanta-serve.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page} VERBATIM)
  list(APPEND orvanta_gz_files ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/data/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/data/changelog VERBATIM)
add_custom_target(orvanta_compressed_docs ALL DEPENDS ${orvanta_gz_files} ${CMAKE_BINARY_DIR}/changelog.gz)

install(FILES data/org.orvanta.Orvanta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/org.orvanta.Orvanta.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/org.orvanta.Orvanta.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/completion/orvanta-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES data/systemd/orvanta-serve.service DESTINATION lib/systemd/user)
install(FILES data/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanta)

set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VENDOR "The Orvanta developers")
set(CPACK_PACKAGE_CONTACT "The Orvanta developers <dev@orvanta.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "month pages with ISO week numbers as exact images or for print")
set(CPACK_PACKAGE_DESCRIPTION "Orvanta draws a one-month calendar page (month name band, weekday
names, six week rows of day numbers, ISO 8601 week numbers) at exactly
the pixel size asked for and saves it as a 24-bit BMP file; one button
writes all twelve months of a year. The command line also writes PNG,
PDF (a year as one document) and SVG, at a chosen resolution or paper
size, with public holidays and the days of iCalendar files marked. The
package holds the window (orvanta), the command line (orvanta-cli) and
a service (orvanta-serve) that hands the pictures of e-paper displays
out over HTTP, with ETags and the TRMNL device API.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://orvanta.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The default page's face "Arial" resolves to Liberation Sans; the offscreen platform
# plugin comes with the Qt platform plugins; Qt's own dialogs speak German with its catalogues;
# calendars on servers are checked against the system's certificates; long German words are
# broken at their syllables by hyphen-de's patterns.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-liberation, fontconfig, qt6-qpa-plugins, qt6-translations-l10n, ca-certificates, hyphen-de")
# Photos in WebP are read by Qt's image-format plugins; JPEG and PNG need nothing more.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
