# SPDX-License-Identifier: GPL-3.0-or-later
# Builds one family's help file from book.html (README.md says how the pages are laid out):
#   <!--#include NAME--> stands for the file NAME of this folder, less its last line break, so
#     that a directive on a line of its own gives the file's lines and one inside a line gives
#     the file's text; included files may include in turn;
#   {{WORD}} stands for the family's word HELP_WORD_WORD from <family>/words.cmake, and
#     {{FAMILY_DIR}} for the family's folder (vtr, vtr2, rpn). A word works in an include's
#     name too; a word the family does not give, or one with lines or markup, stops the build.
#
#   cmake -DHELP_DIR=<resources/help> -DFAMILY=vtr -DOUTPUT=<file> -P assemble_help.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var HELP_DIR FAMILY OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "assemble_help.cmake needs -D${var}=...")
  endif()
endforeach()

include(${HELP_DIR}/${FAMILY}/words.cmake)
set(HELP_WORD_FAMILY_DIR ${FAMILY})

file(READ ${HELP_DIR}/book.html text)
set(includes 0)
while(TRUE)
  while(text MATCHES "{{([A-Z_0-9]+)}}")
    set(word "${CMAKE_MATCH_1}")
    if(NOT DEFINED HELP_WORD_${word})
      message(FATAL_ERROR "${FAMILY} help: no value for the placeholder {{${word}}}")
    endif()
    # Text with lines or markup is an HTML file of the family's folder, included instead.
    if(HELP_WORD_${word} MATCHES "[\n<>]")
      message(FATAL_ERROR "${FAMILY} help: the word ${word} holds lines or markup; "
                          "make it an HTML file of ${FAMILY}/ and include that")
    endif()
    string(REPLACE "{{${word}}}" "${HELP_WORD_${word}}" text "${text}")
  endwhile()

  if(NOT text MATCHES "<!--#include ([^ >]+)-->")
    break()
  endif()
  set(name "${CMAKE_MATCH_1}")
  if(NOT EXISTS ${HELP_DIR}/${name})
    message(FATAL_ERROR "${FAMILY} help: ${name} is included but does not exist")
  endif()
  math(EXPR includes "${includes} + 1")
  if(includes GREATER 100)
    message(FATAL_ERROR "${FAMILY} help: too many includes; does ${name} include itself?")
  endif()
  file(READ ${HELP_DIR}/${name} included)
  string(REGEX REPLACE "\n$" "" included "${included}")
  string(REPLACE "<!--#include ${name}-->" "${included}" text "${text}")
endwhile()

# Write only on change, so that the files depending on it are not rebuilt for nothing.
file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
