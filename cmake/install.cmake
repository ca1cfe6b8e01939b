include(CMakePackageConfigHelpers)

# Two install components, the two Debian packages of scripts/package:
# basekit-runtime holds the shared library (with its SONAME link),
# basekit-dev everything else. A plain cmake --install installs both.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME basekit-dev)
install(TARGETS basekit basekit_cxx EXPORT basekitTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT basekit-dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT basekit-runtime
    NAMELINK_COMPONENT basekit-dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT basekit-runtime)
install(FILES ${BASEKIT_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/basekit)
# The licence goes with the documentation, under basekit's own name also when
# a parent project installs it.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/basekit)

# A library's install adds no program unless asked to.
if(BASEKIT_INSTALL_DEMO)
  if(NOT TARGET basekit-demo)
    message(FATAL_ERROR "BASEKIT_INSTALL_DEMO=ON needs the program: also set BASEKIT_BUILD_DEMO=ON")
  endif()
  if(BASEKIT_LIBRARY_TYPE STREQUAL "SHARED_LIBRARY")
    # The installed program finds the library beside it, wherever the prefix.
    file(RELATIVE_PATH BASEKIT_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(basekit-demo PROPERTIES INSTALL_RPATH "$ORIGIN/${BASEKIT_BIN_TO_LIB}")
  endif()
  install(TARGETS basekit-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(BASEKIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/basekit)
install(EXPORT basekitTargets NAMESPACE basekit:: DESTINATION ${BASEKIT_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/basekitConfig.cmake.in
  ${PROJECT_BINARY_DIR}/basekitConfig.cmake INSTALL_DESTINATION ${BASEKIT_CMAKE_DIR})
# While 0.x, a minor release may break the interface (docs/versioning.md):
# a request for 0.2 accepts 0.2.x alone.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(BASEKIT_COMPATIBILITY SameMinorVersion)
else()
  set(BASEKIT_COMPATIBILITY SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/basekitConfigVersion.cmake
  COMPATIBILITY ${BASEKIT_COMPATIBILITY})
install(FILES ${PROJECT_BINARY_DIR}/basekitConfig.cmake ${PROJECT_BINARY_DIR}/basekitConfigVersion.cmake
  DESTINATION ${BASEKIT_CMAKE_DIR})

# pkg-config. The file is written at install time, so that its prefix is the
# one installed to (also with cmake --install --prefix). Absolute install dirs
# are used as they stand, relative ones hang off ${prefix}.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(BASEKIT_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(BASEKIT_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
install(CODE "
  set(PROJECT_DESCRIPTION [[${PROJECT_DESCRIPTION}]])
  set(PROJECT_VERSION [[${PROJECT_VERSION}]])
  set(BASEKIT_LICENSE [[${BASEKIT_LICENSE}]])
  set(BASEKIT_PC_LIBDIR [[${BASEKIT_PC_LIBDIR}]])
  set(BASEKIT_PC_INCLUDEDIR [[${BASEKIT_PC_INCLUDEDIR}]])
  configure_file([[${PROJECT_SOURCE_DIR}/cmake/basekit.pc.in]] [[${PROJECT_BINARY_DIR}/basekit.pc]] @ONLY)
")
install(FILES ${PROJECT_BINARY_DIR}/basekit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
