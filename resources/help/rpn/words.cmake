# SPDX-License-Identifier: GPL-3.0-or-later
# Words the shared help topics need from the 7740 family (see assemble_help.cmake).
set(HELP_WORDS FORM_TAG FAMILY_TITLE FAMILY MODELS FORMAT_HEX UNIT_FORM LABEL_NOTE ID_MESSAGES
    MODEL_MESSAGE_NAME MODEL_WORD REPORT_SECTIONS WIZARD_RESETS WIZARD_KEEPS WIZARD_NOT_SET
    T_PERMISSIVES T_LOS LOS_TITLE T_CURRENT T_FIELD T_VIRTUAL T_FYA)
set(HELP_WORD_FAMILY_TITLE "7740 family monitors")
set(HELP_WORD_FAMILY "7740")
set(HELP_WORD_MODELS "7740R, 7740R-ALT, 7740RPN(ip) and 7740RPN-ALT")
set(HELP_WORD_FORMAT_HEX "81")
set(HELP_WORD_UNIT_FORM "frmRpnUnitData")
set(HELP_WORD_LABEL_NOTE [=[The forms of this family always show the channel numbers 1 to
18; the labels appear only on the wizard's channel pages.]=])
set(HELP_WORD_ID_MESSAGES [=[<li><i>Datakey Format Version Error</i>: the key's format
version differs from this family's (129). The key was written for another monitor family or
by another program, and the forms may show wrong values.</li>
<li><i>Datakey Model Version Error</i>: the key was written for the other 7740 model (model
code 7 for the 7740R models, 8 for the 7740RPN models). Check the target before you rewrite
the key.</li>]=])
set(HELP_WORD_MODEL_MESSAGE_NAME " or Datakey Model Version Error")
set(HELP_WORD_MODEL_WORD " or the other 7740 model")
set(HELP_WORD_REPORT_SECTIONS [=[<li>the monitor ID number and name at the top;</li>
<li><b>UNIT DATA</b>: the <a href="#crc">check value</a>, Ethernet parameters, COMM1,
minimum flash, every monitor option in words, and the flashing yellow arrows with their mode
and flash rate fault;</li>
<li><b>PERMISSIVES</b>: one line per channel with its permissive partners;</li>
<li><b>RED FAIL ENABLE</b>;</li>
<li><b>GREEN-YELLOW</b>, <b>YELLOW-RED</b> and <b>GREEN-RED DUAL INDICATION ENABLE</b>;</li>
<li><b>MINIMUM YELLOW CLEARANCE ENABLE</b> and <b>MINIMUM YELLOW PLUS RED CLEARANCE
ENABLE</b>;</li>
<li><b>YELLOW DISABLE</b>.</li>]=])
set(HELP_WORD_WIZARD_RESETS [=[it sets the format version and the model bytes and puts back the defaults of
<a href="#frmRpnRedFail">Red Fail</a>, <a href="#frmRpnMultiple">Dual Indication</a>,
<a href="#frmRpnClearance">Clearance</a> and <a href="#frmRpnYellowDisable">Yellow
Disable</a>.]=])
set(HELP_WORD_WIZARD_KEEPS [=[Finish keeps the
permissives and the unit data (its page 3 edits the flashing-yellow-arrow setting), and
rewrites the monitoring categories it derives from your answers.]=])
set(HELP_WORD_WIZARD_NOT_SET [=[<li><a href="#frmRpnPermissives">Permissives</a></li>
<li><a href="#frmRpnUnitData">Unit Data</a></li>]=])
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
