# Reruns tools/generate_proxy_registry.py into WORK_DIR and fails when its
# output differs from the committed files.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tools/generate_proxy_registry.py --out-root ${WORK_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${status}")
endif()
foreach(file include/vorn/proxy_classes.h protocol/proxy_registry_data.cpp)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${file}
                          ${SOURCE_DIR}/${file}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${file} is out of date; rerun tools/generate_proxy_registry.py")
  endif()
endforeach()
