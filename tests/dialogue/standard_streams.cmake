# Fails when a program or a shared object of the module tree, but the one
# named in EXCEPT, starts the standard streams at its load: a file that
# includes <iostream> costs every start the streams and the classic locale,
# 0.1 M instructions, where consulta and the modules write with stdio.
# PROGRAM, TREE, EXCEPT and NM are given by the test.
file(GLOB_RECURSE libraries LIST_DIRECTORIES false "${TREE}/*.so*")
foreach(file IN LISTS PROGRAM libraries)
  get_filename_component(name "${file}" NAME)
  if(name STREQUAL EXCEPT)
    continue()
  endif()
  execute_process(COMMAND ${NM} -D --undefined-only "${file}" OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "nm cannot read ${file}")
  endif()
  if(symbols MATCHES "_ZNSt8ios_base4InitC1Ev")
    message(FATAL_ERROR "${file} starts the standard streams when it is loaded")
  endif()
endforeach()
