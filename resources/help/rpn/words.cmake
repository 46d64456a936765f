# SPDX-License-Identifier: GPL-3.0-or-later
# The 7740 family's words for the {{WORD}} places of the help pages (README.md). Only
# short words and names here: a sentence or more is an HTML file of this folder, included.
set(HELP_WORD_FAMILY_TITLE "7740 family monitors")
set(HELP_WORD_FAMILY "7740")
set(HELP_WORD_MODELS "7740R, 7740R-ALT, 7740RPN(ip) and 7740RPN-ALT")
set(HELP_WORD_FORMAT_HEX "81")
set(HELP_WORD_UNIT_FORM "frmRpnUnitData")
set(HELP_WORD_MODEL_MESSAGE_NAME " or Datakey Model Version Error")
set(HELP_WORD_MODEL_WORD " or the other 7740 model")
# The family tag in the forms' names (frmRpnUnitData).
set(HELP_WORD_FORM_TAG "Rpn")
# Where the glossary and the index send a reader for a category.
set(HELP_WORD_T_PERMISSIVES "frmRpnPermissives")
set(HELP_WORD_T_LOS "frmRpnRedFail")
set(HELP_WORD_LOS_TITLE "Red Fail")
set(HELP_WORD_T_CURRENT "g-current-sense")
set(HELP_WORD_T_FIELD "g-field-check")
set(HELP_WORD_T_VIRTUAL "g-virtual")
set(HELP_WORD_T_FYA "unit-fya")
