# cmake -DGROFF=… -DSOURCE=….ms -DPICTURES=<folder> -DOUTPUT=….pdf -P build_user_guide.cmake
# Writes the PDF beside its destination first, so a failed run leaves no half guide behind.
# ms macros, tbl (-t) for the table of controls, gropdf for the PDF; the source takes the
# pictures and their sizes from the folder named by the string "pictures".
execute_process(COMMAND ${GROFF} -ms -t -Tpdf -wall -dpictures=${PICTURES} ${SOURCE}
  OUTPUT_FILE ${OUTPUT}.part
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "groff failed (${result}) on ${SOURCE}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
