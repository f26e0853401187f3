# Fails unless every label in LABELS selects at least one test of the build
# in BUILD_DIR: a label lost on its way to the tests selects none, and a
# `ctest -L` that runs nothing passes.
#   cmake -DCTEST=ctest -DBUILD_DIR=build "-DLABELS=a;b" -P check_labels.cmake
set(empty "")
foreach(label ${LABELS})
  execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} -N -L "^${label}$"
                  OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  string(REGEX MATCH "Total Tests: ([0-9]+)" total "${listed}")
  if(NOT status EQUAL 0 OR NOT CMAKE_MATCH_1 OR CMAKE_MATCH_1 EQUAL 0)
    list(APPEND empty ${label})
  else()
    message(STATUS "label ${label}: ${CMAKE_MATCH_1} tests")
  endif()
endforeach()
if(empty)
  message(FATAL_ERROR "labels that select no test: ${empty}")
endif()
