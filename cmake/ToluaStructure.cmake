# Writes what the binding generator prints for a package with -P (its parsed structure) into a
# file: the input of the scripting reference pages (the main window's command 3291).
# Arguments: TOLUA, HOOKS, PACKAGE, OUTPUT.
execute_process(COMMAND ${TOLUA} -L ${HOOKS} -P ${PACKAGE}
                OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "tolua++ -P failed for ${PACKAGE}: ${result}")
endif()
