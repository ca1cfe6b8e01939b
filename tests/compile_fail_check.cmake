# Compiles SOURCE in each language of LANGS (c: CC -std=c11, c++: CXX
# -std=c++20) with FLAGS: with -DMISUSE=0 it must compile, and each of
# -DMISUSE=1 ... CASES must be rejected with an error that matches EXPECT.
#   cmake -DSOURCE=<file> -DLANGS=<c;c++> -DCC=<cc> -DCXX=<c++> -DINCLUDES=<dir;dir>
#         -DFLAGS=<flag;flag> -DEXPECT=<regex> -DCASES=<n> -P compile_fail_check.cmake
cmake_minimum_required(VERSION 3.20)
set(flags -fsyntax-only ${FLAGS})
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()

foreach(lang IN LISTS LANGS)
  if(lang STREQUAL "c")
    set(cmd ${CC} -std=c11 ${flags} ${SOURCE})
  else()
    set(cmd ${CXX} -std=c++20 ${flags} -x c++ ${SOURCE})
  endif()
  execute_process(COMMAND ${cmd} -DMISUSE=0 RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${lang}: the sound uses do not compile:\n${err}")
  endif()
  foreach(k RANGE 1 ${CASES})
    execute_process(COMMAND ${cmd} -DMISUSE=${k} RESULT_VARIABLE status ERROR_VARIABLE err)
    if(status EQUAL 0 OR NOT err MATCHES "${EXPECT}")
      message(FATAL_ERROR "${lang}: misuse ${k} was not rejected [${EXPECT}]:\n${err}")
    endif()
  endforeach()
endforeach()
