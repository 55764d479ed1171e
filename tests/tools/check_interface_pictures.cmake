# Draws the interface pictures into OUTPUT and compares every one with its copy in COMMITTED.
include(${CMAKE_CURRENT_LIST_DIR}/run_generator.cmake)
# The library page's pictures lie in folders of their own.
file(GLOB_RECURSE drawn RELATIVE ${OUTPUT} ${OUTPUT}/*.png)
if(NOT drawn)
  message(FATAL_ERROR "the generator drew nothing")
endif()
foreach(name ${drawn})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}/${name} ${COMMITTED}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${name} differs from what the generator draws: run make_interface_pictures Resources")
  endif()
endforeach()
