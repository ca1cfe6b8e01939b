# The manual pages of section 3, generated from the public headers'
# comments by scripts/man-pages (python3) into <build>/man/man3 and installed
# with the development files. A public routine without its comment fails the
# build, naming the routine.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(WARNING "The manual pages need python3 (on Debian: apt-get install python3); "
    "building without them. -DBASEKIT_BUILD_MANPAGES=OFF leaves them out on purpose.")
  return()
endif()
set(BASEKIT_MAN_HEADERS ${BASEKIT_PUBLIC_HEADERS})
list(FILTER BASEKIT_MAN_HEADERS EXCLUDE REGEX "/(basekit\\.h|basekit\\.hpp|export\\.h)$")
list(TRANSFORM BASEKIT_MAN_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/ REGEX "^src/")
# The date of the pages; SOURCE_DATE_EPOCH, when set, fixes it.
string(TIMESTAMP BASEKIT_MAN_DATE "%Y-%m-%d" UTC)
set(BASEKIT_MAN_DIR ${PROJECT_BINARY_DIR}/man)
add_custom_command(OUTPUT ${BASEKIT_MAN_DIR}/man3/basekit.3
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/man-pages --out ${BASEKIT_MAN_DIR}
    --version ${PROJECT_VERSION} --date ${BASEKIT_MAN_DATE} ${BASEKIT_MAN_HEADERS}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/man-pages ${BASEKIT_MAN_HEADERS}
  COMMENT "Manual pages from the public headers"
  VERBATIM)
add_custom_target(basekit_man ALL DEPENDS ${BASEKIT_MAN_DIR}/man3/basekit.3)
if(BASEKIT_INSTALL)
  install(DIRECTORY ${BASEKIT_MAN_DIR}/man3 DESTINATION ${CMAKE_INSTALL_MANDIR} COMPONENT basekit-dev)
endif()
