cmake_minimum_required(VERSION 3.20)
# Puts the page together: the module in base64, the style and the script
# inside the HTML, so that the one file works from a folder or an e-mail.
#   cmake -DMODULE=... -DFOLDER=... -DVERSION=... -DOUTPUT=... -P embed_page.cmake
# The module in base64.
execute_process(COMMAND base64 -w0 ${MODULE} OUTPUT_VARIABLE module RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "base64 of ${MODULE} failed: ${status}")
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
