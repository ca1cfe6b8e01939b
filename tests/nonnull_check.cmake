# Compiles c/nonnull_misuse.c as C and as C++: the sound calls must compile
# with -Werror=nonnull, and each of the CASES misuses must be rejected for
# its null argument.
#   cmake -DCC=<cc> -DCXX=<c++> -DINCLUDES=<dir;dir> -DCASES=<n> -P nonnull_check.cmake
cmake_minimum_required(VERSION 3.20)
set(src ${CMAKE_CURRENT_LIST_DIR}/c/nonnull_misuse.c)
set(flags -fsyntax-only -Werror=nonnull)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()

foreach(lang c c++)
  if(lang STREQUAL "c")
    set(cmd ${CC} -std=c11 ${flags} ${src})
  else()
    set(cmd ${CXX} -std=c++20 ${flags} -x c++ ${src})
  endif()
  execute_process(COMMAND ${cmd} -DMISUSE=0 RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${lang}: the sound calls do not compile:\n${err}")
  endif()
  foreach(k RANGE 1 ${CASES})
    execute_process(COMMAND ${cmd} -DMISUSE=${k} RESULT_VARIABLE status ERROR_VARIABLE err)
    if(status EQUAL 0 OR NOT err MATCHES "nonnull")
      message(FATAL_ERROR "${lang}: misuse ${k} was not rejected as a null argument:\n${err}")
    endif()
  endforeach()
endforeach()
