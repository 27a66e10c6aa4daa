# What `cmake --install` puts in place on Linux, and the Debian package that
# CPack makes of it (the `deb` preset; scripts/package.sh): the executable, the
# man page, the package's copyright file and changelog, both as Debian
# Policy wants them, and its lintian overrides (the zlib-ng it carries). The
# package's executable is linked with Debian's shared libraries but libspng and
# zlib-ng (cmake/libspng.cmake), and its Depends are worked out from them by
# dpkg-shlibdeps.
include(GNUInstallDirs)
set(IMGB64_MAINTAINER "The imgb64 developers <imgb64@example.org>" CACHE STRING
    "The Debian package's maintainer, \"NAME <ADDRESS>\"")

# Debian Policy: documentation compressed with gzip -9, and without the name and
# time of the file, so that the package is the same bytes on every build.
set(IMGB64_PACKAGE_DOCS ${CMAKE_CURRENT_BINARY_DIR}/package-docs)
configure_file(packaging/debian/changelog.in ${IMGB64_PACKAGE_DOCS}/changelog @ONLY)
foreach(file ${IMGB64_PACKAGE_DOCS}/changelog ${CMAKE_CURRENT_BINARY_DIR}/imgb64.1)
  execute_process(COMMAND gzip -9nc ${file} OUTPUT_FILE ${file}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()

install(TARGETS imgb64 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/imgb64.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/debian/copyright ${IMGB64_PACKAGE_DOCS}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME imgb64)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME imgb64)
set(CPACK_PACKAGE_VENDOR "The imgb64 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert the images of a folder to Base64 text or TypeScript modules")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${IMGB64_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The extended description; CPack puts the summary above it as the synopsis,
# and indents the lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "imgb64 takes every JPEG and PNG file directly inside a folder, shrinks it
to fit a maximum width or height (aspect kept, never enlarged, Catmull-Rom
resampling), re-encodes it and writes its Base64 text beside it: as one file
of Base64 text per image, one TypeScript module per image, or one TypeScript
module for the whole folder. Outputs are written whole through temporary
files, so a failed or interrupted run never leaves a truncated file.

The tool's messages are in Spanish.")
include(CPack)
