# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the Debian changelog of the version being built, dated from SOURCE_DATE_EPOCH (or the
# last commit), compressed as Debian wants it. Run at install time, so that the date follows
# the commit that is packed, not the one that was configured.
#   include() with CORVANE_SOURCE_DIR, CORVANE_CHANGELOG_IN, CORVANE_CHANGELOG_OUT,
#   CORVANE_VERSION, CORVANE_DISTRIBUTION, CORVANE_MAINTAINER and CORVANE_GZIP set
include("${CORVANE_SOURCE_DIR}/packaging/source_date.cmake")
# string(TIMESTAMP) takes its time from SOURCE_DATE_EPOCH; %a and %b are English names.
string(TIMESTAMP CORVANE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${CORVANE_CHANGELOG_IN}" "${CORVANE_CHANGELOG_OUT}" @ONLY)
