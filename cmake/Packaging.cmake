# Debian packages of everything installed: `cpack -G DEB` in the build folder gives
# pantoglyph (the window), pantoglyph-cli (the command-line programs, QtCore only, which
# the window's package depends on), libpixmorph1 and libpixmorph-dev. The dependencies come from the shared
# libraries the programs link (dpkg-shlibdeps).

# Debian's documentation files, in each package's own folder: the copyright and a
# compressed changelog.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(PTGX_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${PTGX_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PTGX_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${PTGX_CHANGELOG_GZ})
set(PTGX_PACKAGES pantoglyph pantoglyph-cli libpixmorph1 libpixmorph-dev)
foreach(package IN LISTS PTGX_PACKAGES)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PTGX_CHANGELOG_GZ}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package})
endforeach()

# Installed into the system folders (/usr), the programs find libpixmorph in the
# library path: the run path that serves other prefixes goes. Both packages with programs
# run the same code, which takes whichever programs are there.
foreach(component pantoglyph pantoglyph-cli)
  install(CODE [[
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
      foreach(program pantoglyph pantoglyph-cli pixmorph-convert)
        set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/${program}")
        if(EXISTS "${file}")
          file(RPATH_REMOVE FILE "${file}")
        endif()
      endforeach()
    endif()
  ]] COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
# cpack packages what was built; it does not build (the package test runs beside other
# tests of the same tree).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME pantoglyph)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pantoglyph authors")
set(CPACK_PACKAGE_CONTACT "Pantoglyph authors <maintainers@pantoglyph.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# Three packages, as a distribution ships a program with its library: the programs
# and their data, the shared library, and what building against the library needs.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${PTGX_PACKAGES})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pantoglyph.example.org/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs link libpixmorph from the build tree; its package is named below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src/engine)

set(CPACK_DEBIAN_PANTOGLYPH_PACKAGE_NAME pantoglyph)
set(CPACK_DEBIAN_PANTOGLYPH_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PANTOGLYPH_PACKAGE_DEPENDS
  "libpixmorph1 (= ${PROJECT_VERSION}), pantoglyph-cli (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_PANTOGLYPH_DESCRIPTION
  "graphics file converter for BMP, PNG, JPG, GIF, WebP, AVIF, TIFF and HEIC
Pantoglyph reads BMP, PNG, JPG, GIF, WebP, AVIF, TIFF and HEIC/HEIF files and
writes BMP, PNG, JPG, WebP, AVIF and TIFF files. It converts one picture to
several formats at once, with a sweep of JPG, WebP or AVIF qualities to find
the smallest acceptable file, or every picture of one format in a folder to
another format, with a report and a Stop button.
Existing files are never replaced without asking. A viewer page shows each
picture beside the pictures made from it.

The package holds the desktop program; the command-line programs come
with pantoglyph-cli, on which it depends.")

# The command line alone, for servers, containers and cluster nodes: no window system
# libraries (QtCore and the engine only). The window's package depends on it.
set(CPACK_DEBIAN_PANTOGLYPH-CLI_PACKAGE_NAME pantoglyph-cli)
set(CPACK_DEBIAN_PANTOGLYPH-CLI_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PANTOGLYPH-CLI_PACKAGE_DEPENDS "libpixmorph1 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_PANTOGLYPH-CLI_DESCRIPTION
  "graphics converter for BMP, PNG, JPG, GIF, WebP, AVIF, TIFF, HEIC (command line)
Pantoglyph converts pictures between BMP, PNG, JPG, GIF, WebP, AVIF, TIFF and
HEIC files. This package holds its command-line programs, without the window:
pantoglyph-cli converts folders and folder trees, shards a tree over many
machines or cluster tasks and reports in JSON lines; pixmorph-convert
converts one file.")

set(CPACK_DEBIAN_LIBPIXMORPH1_PACKAGE_NAME libpixmorph1)
set(CPACK_DEBIAN_LIBPIXMORPH1_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIBPIXMORPH1_DESCRIPTION
  "conversion engine of Pantoglyph for BMP, PNG, JPG, GIF, WebP, AVIF, TIFF, HEIC
libpixmorph converts one graphics file to another format in one call (BMP,
PNG, JPG, GIF, WebP, AVIF, TIFF and HEIC/HEIF in; BMP, PNG, JPG, WebP, AVIF
and TIFF out), streaming rows where the formats allow and refusing damaged
files with a message instead of crashing. It is the engine of Pantoglyph.")
# The library's shlibs file (only libpixmorph1 holds a shared object) and dpkg's
# ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBPIXMORPH1_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)

set(CPACK_DEBIAN_LIBPIXMORPH-DEV_PACKAGE_NAME libpixmorph-dev)
set(CPACK_DEBIAN_LIBPIXMORPH-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBPIXMORPH-DEV_PACKAGE_DEPENDS "libpixmorph1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_LIBPIXMORPH-DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_LIBPIXMORPH-DEV_DESCRIPTION
  "conversion engine of Pantoglyph - development files
libpixmorph converts one graphics file to another format in one call.

This package holds the header, the link to the library and its pkg-config
file, for building programs that use libpixmorph.")

include(CPack)
