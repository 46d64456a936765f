# SPDX-License-Identifier: GPL-3.0-or-later
# The VTR family's words for the {{WORD}} places of the help pages (README.md). Only
# short words and names here: a sentence or more is an HTML file of this folder, included.
set(HELP_WORD_FAMILY_TITLE "VTR family monitors")
set(HELP_WORD_FAMILY "VTR")
set(HELP_WORD_MODELS "VTR-316, VTRip-316, VTR-220, VTR-48VDC, VTR-48H, VTR-12VDC and VTR-24VDC")
set(HELP_WORD_FORMAT_HEX "01")
set(HELP_WORD_UNIT_FORM "frmVtrUnitData")
set(HELP_WORD_MODEL_MESSAGE_NAME "")
set(HELP_WORD_MODEL_WORD "")
# The family tag in the forms' names (frmVtrUnitData).
set(HELP_WORD_FORM_TAG "Vtr")
# Where the glossary and the index send a reader for a category.
set(HELP_WORD_T_PERMISSIVES "frmVtrPermissives")
set(HELP_WORD_T_LOS "frmVtrLOS")
set(HELP_WORD_LOS_TITLE "Lack of Signal")
set(HELP_WORD_T_CURRENT "frmVtrCurrentSense")
set(HELP_WORD_T_FIELD "frmVtrFieldCheck")
set(HELP_WORD_T_VIRTUAL "frmVtrVirtual")
set(HELP_WORD_T_FYA "frmVtrFYA")
