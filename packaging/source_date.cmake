# SPDX-License-Identifier: GPL-3.0-or-later
# The time a package's files and changelog carry: SOURCE_DATE_EPOCH when the builder sets it,
# else the time of the source's last commit, so that packing the same build twice gives the
# same bytes. Sets the environment variable, which cpack's DEB generator reads for the file
# times it writes, and CORVANE_SOURCE_DATE_EPOCH.
#   cmake -DCORVANE_SOURCE_DIR=... -P source_date.cmake, or include() with it set
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  execute_process(COMMAND git -C "${CORVANE_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    # A source without its history (an unpacked archive): the time of its top CMakeLists.txt.
    file(TIMESTAMP "${CORVANE_SOURCE_DIR}/CMakeLists.txt" epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
set(CORVANE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
