# The Debian package of the library and its headers, made by
# `cpack -G DEB` in a build tree (scripts/package). It holds what
# `cmake --install` installs: the library, the headers, the CMake package,
# basekit.pc and the licence.
set(CPACK_PACKAGE_NAME basekit)
set(CPACK_PACKAGE_VENDOR "The basekit authors")
set(CPACK_PACKAGE_CONTACT "The basekit authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
# The install runs with DESTDIR, so that what is written at install time
# (basekit.pc) carries the prefix of the installed system, not CPack's
# staging directory.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
