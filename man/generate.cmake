cmake_minimum_required(VERSION 3.20)
# Writes OUTPUT from TEMPLATE: "@VERSION@" becomes VERSION, and when TAMZO names the editor, the
# line "@TABLES@" becomes what `tamzo --print-tables` prints.
file(READ ${TEMPLATE} text)
if(DEFINED TAMZO)
  execute_process(COMMAND ${TAMZO} --print-tables
    OUTPUT_VARIABLE tables RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR tables STREQUAL "")
    message(FATAL_ERROR "${TAMZO} --print-tables failed (${status})")
  endif()
  string(FIND "${text}" "@TABLES@\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${TEMPLATE} has no @TABLES@ line")
  endif()
  string(REPLACE "@TABLES@\n" "${tables}" text "${text}")
endif()
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
file(WRITE ${OUTPUT} "${text}")
