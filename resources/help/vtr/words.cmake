# SPDX-License-Identifier: GPL-3.0-or-later
# Words the shared help topics need from the VTR family (see assemble_help.cmake).
set(HELP_WORDS FORM_TAG FAMILY_TITLE FAMILY MODELS FORMAT_HEX UNIT_FORM LABEL_NOTE ID_MESSAGES
    MODEL_MESSAGE_NAME MODEL_WORD REPORT_SECTIONS WIZARD_RESETS WIZARD_KEEPS WIZARD_NOT_SET
    T_PERMISSIVES T_LOS LOS_TITLE T_CURRENT T_FIELD T_VIRTUAL T_FYA)
set(HELP_WORD_FAMILY_TITLE "VTR family monitors")
set(HELP_WORD_FAMILY "VTR")
set(HELP_WORD_MODELS "VTR-316, VTRip-316, VTR-220, VTR-48VDC, VTR-48H, VTR-12VDC and VTR-24VDC")
set(HELP_WORD_FORMAT_HEX "01")
set(HELP_WORD_UNIT_FORM "frmVtrUnitData")
set(HELP_WORD_LABEL_NOTE [=[In this family channels 1 to 12 are then captioned 1, 2, 2P,
3, 4, 4P, 5, 6, 6P, 7, 8 and 8P: the vehicle phases 1 to 8 and the pedestrian channels of
phases 2, 4, 6 and 8. For example the Channel 3 frame of the permissive form reads <i>2P
(Channel 3)</i>.]=])
set(HELP_WORD_ID_MESSAGES [=[<li><i>Datakey Format Version Error</i>: the key's format
version differs from this family's (1). The key was written for another monitor family or
by another program, and the forms may show wrong values.</li>]=])
set(HELP_WORD_MODEL_MESSAGE_NAME "")
set(HELP_WORD_MODEL_WORD "")
set(HELP_WORD_REPORT_SECTIONS [=[<li><b>UNIT DATA</b>: AMU positions, +12 V supply monitor,
minimum flash, monitor and user ID, the <a href="#crc">check value</a>, Ethernet
parameters;</li>
<li><b>PERMISSIVES</b>: one line per channel with its permissive partners;</li>
<li><b>LACK OF SIGNAL ENABLE</b> and <b>DARK CHANNEL MAP #1</b> to <b>#4</b>;</li>
<li><b>GREEN-YELLOW</b>, <b>YELLOW-RED</b> and <b>GREEN-RED MULTIPLE INPUT ENABLE</b>;</li>
<li><b>MINIMUM YELLOW CLEARANCE ENABLE</b> and <b>MINIMUM YELLOW PLUS RED CLEARANCE
ENABLE</b>;</li>
<li><b>YELLOW DISABLE</b> and <b>CURRENT SENSE ENABLE</b> (channels 1 to 28);</li>
<li><b>CURRENT SENSE PARAMETERS</b>: per channel the full scale, the threshold in percent
and the threshold in amperes;</li>
<li><b>FIELD CHECK ENABLE</b>: red, yellow and green rows;</li>
<li><b>VIRTUAL CHANNEL ASSIGNMENTS</b> of channels 29 to 32;</li>
<li><b>FLASHING YELLOW ARROW ASSIGNMENTS</b>: the six pairs with their channels, Flashrate
Detect, R&amp;Y Input Enable and Yellow Trap Detect.</li>]=])
set(HELP_WORD_WIZARD_RESETS [=[it sets the format version and puts back the defaults of
<a href="#frmVtrLOS">Lack of Signal</a> (the enables), <a href="#frmVtrMultiple">Multiple Input
Enable</a>, <a href="#frmVtrClearance">Clearance</a>, <a href="#frmVtrYellowDisable">Yellow
Disable</a>, the enables of <a href="#frmVtrCurrentSense">Current Sense</a> and
<a href="#frmVtrFieldCheck">Field Check Enable</a>.]=])
set(HELP_WORD_WIZARD_KEEPS [=[Finish keeps the
permissives, the unit data other than the AMU configuration, dark channel maps #1 to #3, the
current-sense ranges and thresholds and the virtual channels, shows the flashing-yellow-arrow
pairs of the buffer on its page 4, and rewrites the monitoring categories it derives from
your answers.]=])
set(HELP_WORD_WIZARD_NOT_SET [=[<li><a href="#frmVtrPermissives">Permissives</a></li>
<li><a href="#frmVtrLOS">Dark Channel Maps 1, 2, 3</a></li>
<li><a href="#frmVtrCurrentSense">Current Sense Threshold Parameters</a></li>
<li><a href="#frmVtrVirtual">Virtual Channel Assignments</a></li>
<li><a href="#frmVtrFYA">FYA Parameters</a></li>
<li><a href="#frmVtrUnitData">Unit Data</a></li>]=])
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
