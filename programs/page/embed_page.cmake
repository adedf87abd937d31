cmake_minimum_required(VERSION 3.20)
# Puts the page together: the module in base64, the style and the script
# inside the HTML, so that the one file works from a folder or an e-mail.
#   cmake -DMODULE=... -DFOLDER=... -DVERSION=... -DOUTPUT=... -P embed_page.cmake
# The module gzipped (a third of its size; the browser's DecompressionStream
# opens it), then in base64.
execute_process(COMMAND gzip -9 -n -c ${MODULE} OUTPUT_FILE ${OUTPUT}.gz RESULT_VARIABLE status)
if(status EQUAL 0)
  execute_process(COMMAND base64 -w0 ${OUTPUT}.gz OUTPUT_VARIABLE module RESULT_VARIABLE status)
endif()
file(REMOVE ${OUTPUT}.gz)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip and base64 of ${MODULE} failed: ${status}")
endif()
file(READ ${FOLDER}/page.html html)
file(READ ${FOLDER}/page.css style)
file(READ ${FOLDER}/page.js script)
string(REPLACE "@STYLE@" "${style}" html "${html}")
string(REPLACE "@SCRIPT@" "${script}" html "${html}")
string(REPLACE "@VERSION@" "${VERSION}" html "${html}")
string(REPLACE "@MODULE@" "${module}" html "${html}")
# Whole or not at all: a temporary name, then renamed into place.
file(WRITE ${OUTPUT}.part "${html}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
