# cmake -DGZIP=… -DSOURCE=… -DOUTPUT=….gz -P compress.cmake
# -n leaves out the name and time, so the same source always gives the same bytes.
execute_process(COMMAND ${GZIP} -9 -n -c ${SOURCE}
  OUTPUT_FILE ${OUTPUT}.part
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "gzip failed (${result}) on ${SOURCE}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
