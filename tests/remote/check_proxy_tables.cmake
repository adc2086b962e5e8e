# Reruns tools/generate_proxy_registry.py into WORK_DIR and fails when its
# output differs from the committed remote/ files.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tools/generate_proxy_registry.py --out-dir ${WORK_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${status}")
endif()
foreach(file proxy_classes.h proxy_registry_data.cpp)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${file}
                          ${SOURCE_DIR}/remote/${file}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "remote/${file} is out of date; rerun tools/generate_proxy_registry.py")
  endif()
endforeach()
