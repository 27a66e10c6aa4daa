# Writes the code points that quote() keeps as they are, as the body of a C++
# array of {first, last} pairs: sorted, disjoint ranges of the general categories
# L (letters), M (marks), N (numbers), P (punctuation) and S (symbols), and the
# ASCII blank. Run as a script, on the build machine:
#   cmake -DUNICODE_DATA=<UnicodeData.txt> -DOUTPUT=<file> -P printable-ranges.cmake
# UnicodeData.txt lists code points in ascending order, one a line, with the
# category in the third field; the code points it does not list are unassigned.
# A block of like code points is a pair of lines, "<Name, First>" and "<Name, Last>".
cmake_minimum_required(VERSION 3.25)

foreach(argument UNICODE_DATA OUTPUT)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "printable-ranges.cmake needs -D${argument}=...")
  endif()
endforeach()

file(STRINGS "${UNICODE_DATA}" lines REGEX "^[0-9A-F]+;[^;]*;[LMNPS]")
if(NOT lines)
  message(FATAL_ERROR "${UNICODE_DATA} lists no letters, marks, numbers, punctuation or symbols")
endif()

# The range being gathered, as hexadecimal text and as a number.
set(first_hex 20)
set(last_hex 20)
set(last 32)
set(body "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[0-9A-F]+" hex "${line}")
  math(EXPR value "0x${hex}")
  if(value LESS_EQUAL last)
    message(FATAL_ERROR "${UNICODE_DATA} is not in ascending order at U+${hex}")
  endif()
  math(EXPR next "${last} + 1")
  if(value EQUAL next OR line MATCHES "^[0-9A-F]+;<[^;]*, Last>;")
    set(last_hex ${hex})
  else()
    string(APPEND body "{0x${first_hex}, 0x${last_hex}},\n")
    set(first_hex ${hex})
    set(last_hex ${hex})
  endif()
  set(last ${value})
endforeach()
string(APPEND body "{0x${first_hex}, 0x${last_hex}},\n")

file(WRITE "${OUTPUT}" "// Made from ${UNICODE_DATA} by cmake/printable-ranges.cmake.\n${body}")
