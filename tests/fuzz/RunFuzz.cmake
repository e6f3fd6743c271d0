# cmake -DSOURCE=<tests/fuzz> -DBINARY=<build dir> -P RunFuzz.cmake:
# builds the libFuzzer target with clang and runs it for a short while
# from the committed corpus. New inputs go to a scratch directory, never
# into the corpus itself.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_C_COMPILER=clang
                        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "configuring the fuzz build failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} -j 8 RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "building the fuzz target failed")
endif()
file(REMOVE_RECURSE ${BINARY}/scratch)
file(MAKE_DIRECTORY ${BINARY}/scratch)
execute_process(COMMAND ${BINARY}/fuzz_rpc -max_total_time=20 -rss_limit_mb=2048 ${BINARY}/scratch
                        ${SOURCE}/corpus
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the fuzz target failed (exit ${rc})")
endif()
