# Reruns tools/generate_qt_api.py into WORK_DIR and fails when any file it
# writes differs from the committed one.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tools/generate_qt_api.py --out-dir ${WORK_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${status}")
endif()
file(GLOB_RECURSE generated RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
list(LENGTH generated count)
if(count EQUAL 0)
  message(FATAL_ERROR "the generator wrote nothing")
endif()
foreach(file ${generated})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${file} ${SOURCE_DIR}/${file}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${file} is out of date; rerun tools/generate_qt_api.py")
  endif()
endforeach()
# A committed piece that the generator no longer writes is stale too.
file(GLOB committed RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/uihost/generated/*)
foreach(file ${committed})
  if(NOT EXISTS ${WORK_DIR}/${file})
    message(FATAL_ERROR "${file} is no longer generated; remove it")
  endif()
endforeach()
