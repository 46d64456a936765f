# SPDX-License-Identifier: GPL-3.0-or-later
# Builds one family's help file from its pieces:
#   header.html, then every topic file of common/ and of the family's folder in the order of
#   their file names (the number in front places a piece), then the check-finding topics of
#   check/<family>.html when that file exists, then footer.html.
# Shared topics carry {{WORD}} placeholders; the family's words.cmake gives their values, and
# a placeholder left without a value stops the build.
#
#   cmake -DHELP_DIR=<resources/help> -DFAMILY=vtr -DOUTPUT=<file> -P assemble_help.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var HELP_DIR FAMILY OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "assemble_help.cmake needs -D${var}=...")
  endif()
endforeach()

set(HELP_WORDS)
include(${HELP_DIR}/${FAMILY}/words.cmake)

file(GLOB common_pieces ${HELP_DIR}/common/*.html)
file(GLOB family_pieces ${HELP_DIR}/${FAMILY}/*.html)
set(keyed)
foreach(piece IN LISTS common_pieces family_pieces)
  get_filename_component(name ${piece} NAME)
  list(APPEND keyed "${name}|${piece}")
endforeach()
list(SORT keyed)

file(READ ${HELP_DIR}/header.html text)
foreach(entry IN LISTS keyed)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 1 piece)
  file(READ ${piece} body)
  string(APPEND text "${body}")
endforeach()
if(EXISTS ${HELP_DIR}/check/${FAMILY}.html)
  file(READ ${HELP_DIR}/check/${FAMILY}.html body)
  string(APPEND text "${body}")
endif()
file(READ ${HELP_DIR}/footer.html body)
string(APPEND text "${body}")

# A piece may take in a file of the help folder that several families share:
# <!--#include NAME--> stands for the file NAME.
while(text MATCHES "<!--#include ([^ >]+)-->")
  set(name "${CMAKE_MATCH_1}")
  if(NOT EXISTS ${HELP_DIR}/${name})
    message(FATAL_ERROR "${FAMILY} help: ${name} is included but does not exist")
  endif()
  file(READ ${HELP_DIR}/${name} included)
  string(REPLACE "<!--#include ${name}-->" "${included}" text "${text}")
endwhile()

foreach(word IN LISTS HELP_WORDS)
  string(REPLACE "{{${word}}}" "${HELP_WORD_${word}}" text "${text}")
endforeach()
string(REGEX MATCH "{{[A-Z_0-9]+}}" left "${text}")
if(left)
  message(FATAL_ERROR "${FAMILY} help: no value for the placeholder ${left}")
endif()

# Write only on change, so that the files depending on it are not rebuilt for nothing.
file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
