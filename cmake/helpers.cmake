# The settings of every target of the project's own: the library's objects,
# the demonstration program, the tests, the corpus replays, the fuzz targets,
# the benchmark suite and their support libraries. Stated here once.
#
#   basekit_target_settings(<target>)
#       C11 / C++20 without extensions, warnings, and the sanitizer flags of
#       BASEKIT_SANITIZE (also of BASEKIT_BUILD_FUZZ, whose targets are always
#       sanitized).
#   basekit_add_executable(<name> SOURCES <src>... [LIBRARIES <lib>...])
#       An executable with those settings.
#   basekit_add_test(<name> SOURCES <src>... [LIBRARIES <lib>...])
#       A GoogleTest program, linked with the test support and gtest_main,
#       whose tests are registered one by one with CTest.

set(BASEKIT_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if(BASEKIT_SANITIZE OR BASEKIT_BUILD_FUZZ)
  set(BASEKIT_SANITIZED ON)
else()
  set(BASEKIT_SANITIZED OFF)
endif()

function(basekit_target_settings target)
  set_target_properties(${target} PROPERTIES
    C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF
    CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-Wall -Wextra -Wpedantic>
    $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -Wpedantic>)
  if(BASEKIT_SANITIZED)
    target_compile_options(${target} PRIVATE ${BASEKIT_SAN_FLAGS})
    # A program that links sanitized objects needs the sanitizers' runtime.
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(OBJECT|STATIC)_LIBRARY$")
      target_link_options(${target} INTERFACE $<BUILD_INTERFACE:${BASEKIT_SAN_FLAGS}>)
    else()
      target_link_options(${target} PRIVATE ${BASEKIT_SAN_FLAGS})
    endif()
  endif()
endfunction()

function(basekit_add_executable name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  basekit_target_settings(${name})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
endfunction()

function(basekit_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  basekit_add_executable(${name} SOURCES ${arg_SOURCES}
    LIBRARIES bktest_support GTest::gtest_main ${arg_LIBRARIES})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=allocator_may_return_null=1")
endfunction()
