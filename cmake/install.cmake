include(CMakePackageConfigHelpers)

install(TARGETS basekit basekit_cxx EXPORT basekitTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
write_basic_package_version_file(${PROJECT_BINARY_DIR}/basekitConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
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
