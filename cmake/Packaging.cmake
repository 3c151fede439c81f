# A Debian package of everything installed: `cpack -G DEB` in the build folder.
# The dependencies come from the shared libraries the programs link (dpkg-shlibdeps).

# Debian's documentation files: the copyright and a compressed changelog.
set(PTGX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/pantoglyph)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(PTGX_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${PTGX_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PTGX_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${PTGX_CHANGELOG_GZ})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PTGX_CHANGELOG_GZ} DESTINATION ${PTGX_DOC_DIR})

set(CPACK_GENERATOR DEB)
# cpack packages what was built; it does not build (the package test runs beside other
# tests of the same tree).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME pantoglyph)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pantoglyph authors")
set(CPACK_PACKAGE_CONTACT "Pantoglyph authors <maintainers@pantoglyph.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphics file converter for BMP, PNG, JPG and GIF")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pantoglyph.example.org/")
# The summary is the first line of the package's description; this is the rest. cpack
# indents each line and writes an empty line as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Pantoglyph converts one picture to several formats at once, with a sweep of
JPG qualities to find the smallest acceptable file, or every picture of one
format in a folder to another format, with a report and a Stop button.
Existing files are never replaced without asking. A viewer page shows each
picture beside the pictures made from it.

The package holds the desktop program, the command-line front end
pantoglyph-cli, the engine library libpixmorph and its one-file converter
pixmorph-convert.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpixmorph is in this package; dpkg-shlibdeps finds it in the staging tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The library cache is refreshed by dpkg's ldconfig trigger, not by maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
