# SPDX-License-Identifier: GPL-3.0-or-later
# The VTR-3316 family's words for the {{WORD}} places of the help pages (README.md). Only
# short words and names here: a sentence or more is an HTML file of this folder, included.
set(HELP_WORD_FAMILY_TITLE "VTR-3316 and VTRip-3316 monitors")
set(HELP_WORD_FAMILY "VTR-3316")
set(HELP_WORD_MODELS "VTR-3316 and VTRip-3316")
set(HELP_WORD_FORMAT_HEX "20")
set(HELP_WORD_UNIT_FORM "frmVtr2UnitData")
set(HELP_WORD_MODEL_MESSAGE_NAME "")
set(HELP_WORD_MODEL_WORD "")
# The family tag in the forms' names (frmVtr2UnitData).
set(HELP_WORD_FORM_TAG "Vtr2")
# Where the glossary and the index send a reader for a category.
set(HELP_WORD_T_PERMISSIVES "frmVtr2Permissives1")
set(HELP_WORD_T_LOS "frmVtr2LOS")
set(HELP_WORD_LOS_TITLE "Lack of Signal")
set(HELP_WORD_T_CURRENT "frmVtr2CurrentSense")
set(HELP_WORD_T_FIELD "frmVtr2FieldCheck")
set(HELP_WORD_T_VIRTUAL "frmVtr2Virtual")
set(HELP_WORD_T_FYA "frmVtr2FYA")
