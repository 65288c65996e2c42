# Writes the manual page: the options of the program's own usage text
# (`nimbrel --help`), set into nimbrel.1.in.
#   cmake -DNIMBREL=<binary> -DTEMPLATE=<nimbrel.1.in> -DOUTPUT=<nimbrel.1> -P manpage.cmake
execute_process(COMMAND "${NIMBREL}" --help OUTPUT_VARIABLE usage RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NIMBREL} --help failed: ${status}")
endif()
execute_process(COMMAND "${NIMBREL}" --version OUTPUT_VARIABLE version_line RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT version_line MATCHES "^nimbrel ([0-9]+\\.[0-9]+\\.[0-9]+)$")
  message(FATAL_ERROR "${NIMBREL} --version gave \"${version_line}\"")
endif()
set(VERSION "${CMAKE_MATCH_1}")

# Every line "  <option>  <description>" of the usage text: the option takes
# the first 24 columns after the indent.
string(REPLACE "\n" ";" lines "${usage}")
set(OPTIONS "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^  -")
    continue()
  endif()
  string(SUBSTRING "${line}" 2 24 option)
  string(SUBSTRING "${line}" 26 -1 text)
  string(STRIP "${option}" option)
  string(STRIP "${text}" text)
  string(REPLACE "\\" "\\\\" option "${option}")
  string(REPLACE "-" "\\-" option "${option}")
  string(REGEX REPLACE "<([^>]+)>" "\\\\fI\\1\\\\fB" option "${option}")
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(APPEND OPTIONS ".TP\n\\fB${option}\\fR\n${text}\n")
endforeach()
if(OPTIONS STREQUAL "")
  message(FATAL_ERROR "no options in the usage text of ${NIMBREL}")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
