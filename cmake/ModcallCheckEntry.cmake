# cmake -DFILE=<module file> -DENTRY=<id> -DNM=<nm> [-DAMONG=ON] -P ModcallCheckEntry.cmake
#
# With AMONG (a COBOL module, which exports every program it holds), the
# entry need only be among the names the file exports.
#
# A module is called by the name of its entry: a file that exports another
# name, or more than its entry, would be skipped at run time with no more
# than a line of the trace. Run after the link by modcall_check_entry.
cmake_minimum_required(VERSION 3.25)

# The names of the symbols that `nm <options> FILE` lists as defined code,
# in <out>.
function(defined_code out)
  execute_process(COMMAND ${NM} ${ARGN} ${FILE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} ${ARGN} ${FILE} failed")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ [Tt] [^\n]+" lines "${listing}")
  list(TRANSFORM lines REPLACE "^[0-9a-f]+ [Tt] " "")
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

defined_code(exported -D --defined-only)
if(exported STREQUAL ENTRY OR (AMONG AND ENTRY IN_LIST exported))
  return()
endif()

# An entry is a C name in capitals (KSTP2232, UTPOPUP); what the sources
# define of that kind, exported or not, is what they meant.
defined_code(all --defined-only)
list(FILTER all INCLUDE REGEX "^[A-Z][A-Z0-9_]*$")
list(REMOVE_ITEM all ${ENTRY})
list(JOIN all ", " defined)
list(JOIN exported ", " exported)
if(NOT defined)
  set(defined "no other entry")
endif()
if(NOT exported)
  set(exported "nothing")
endif()
get_filename_component(name ${FILE} NAME)
set(alone " and nothing else")
if(AMONG)
  set(alone "")
endif()
file(REMOVE ${FILE})
message(FATAL_ERROR
  "${name} must export its entry ${ENTRY}${alone}, but exports ${exported}; "
  "its sources define ${defined}. Name the module after the entry that MODCALL_SERVE or "
  "MODCALL_ENTRY defines (or the PROGRAM-ID), or the entry after the module.")
