# SPDX-License-Identifier: GPL-3.0-or-later
# Words the shared help topics need from the VTR-3316 family (see assemble_help.cmake).
set(HELP_WORDS FORM_TAG FAMILY_TITLE FAMILY MODELS FORMAT_HEX UNIT_FORM LABEL_NOTE ID_MESSAGES
    MODEL_MESSAGE_NAME MODEL_WORD REPORT_SECTIONS WIZARD_RESETS WIZARD_KEEPS WIZARD_NOT_SET
    T_PERMISSIVES T_LOS LOS_TITLE T_CURRENT T_FIELD T_VIRTUAL T_FYA)
set(HELP_WORD_FAMILY_TITLE "VTR-3316 and VTRip-3316 monitors")
set(HELP_WORD_FAMILY "VTR-3316")
set(HELP_WORD_MODELS "VTR-3316 and VTRip-3316")
set(HELP_WORD_FORMAT_HEX "20")
set(HELP_WORD_UNIT_FORM "frmVtr2UnitData")
set(HELP_WORD_LABEL_NOTE [=[In this family channels 1 to 14 are then captioned ph1, ph5,
ph2, ph6, 2P, 6P, ph3, ph7, ph4, ph8, 4P, 8P, olA and olB: the vehicle phases, the
pedestrian channels of phases 2, 6, 4 and 8, and overlaps A and B. For example the Channel 5
frame of the permissive form reads <i>2P (Channel 5)</i>.]=])
set(HELP_WORD_ID_MESSAGES [=[<li><i>Datakey Format Version Error</i>: the key's format
version differs from this family's (32). The key was written for another monitor family or
by another program, and the forms may show wrong values.</li>
<li><i>Datakey Application Specific Buffer Error</i>: the application-specific area at the end
of the key does not carry this maker's identification, or was laid out by another version of
the program. FYA pairs #7 and #8 and the special function value may not be correct; the FYA
form repeats the warning each time it opens until a good key is read or written. Set them
again and write the key.</li>]=])
set(HELP_WORD_MODEL_MESSAGE_NAME "")
set(HELP_WORD_MODEL_WORD "")
set(HELP_WORD_REPORT_SECTIONS [=[<li><b>UNIT DATA</b>: the switch-pack channel enables, the
+12 V and +48 V supply monitors, HDFU #2, minimum flash, monitor and user ID, the
<a href="#crc">check value</a>, Ethernet parameters (and the special function value when the
program runs with <tt>/prod</tt>);</li>
<li><b>PERMISSIVES</b>: one line per channel with its permissive partners;</li>
<li><b>LACK OF SIGNAL ENABLE</b> and <b>DARK CHANNEL MAP #1</b> to <b>#4</b>;</li>
<li><b>GREEN-YELLOW</b>, <b>YELLOW-RED</b> and <b>GREEN-RED MULTIPLE INPUT ENABLE</b>;</li>
<li><b>MINIMUM YELLOW CLEARANCE ENABLE</b> and <b>MINIMUM YELLOW PLUS RED CLEARANCE
ENABLE</b>;</li>
<li><b>YELLOW DISABLE</b>;</li>
<li><b>CURRENT SENSE</b>: per channel the red, yellow and green no-load enable (X) and
threshold in mA;</li>
<li><b>FIELD CHECK ENABLE</b>: red, yellow and green rows;</li>
<li><b>VIRTUAL CHANNEL ASSIGNMENTS</b> of channels 29 to 32;</li>
<li><b>FLASHING YELLOW ARROW ASSIGNMENTS</b>: the eight pairs with their channels, Flashrate
Detect, R&amp;Y Input Enable and Yellow Trap Detect.</li>]=])
set(HELP_WORD_WIZARD_RESETS [=[it sets the format version and puts back the defaults of
<a href="#frmVtr2LOS">Lack of Signal</a> (the enables), <a href="#frmVtr2Multiple">Multiple Input
Enable</a>, <a href="#frmVtr2Clearance">Clearance</a>, <a href="#frmVtr2YellowDisable">Yellow
Disable</a> (no channel ticked), the no-load enables of
<a href="#frmVtr2CurrentSense">Current Sense</a> and <a href="#frmVtr2FieldCheck">Field Check
Enable</a>.]=])
set(HELP_WORD_WIZARD_KEEPS [=[Finish keeps the
permissives, the unit data other than the channel enables and HDFU #2, dark channel maps #1
to #3, the no-load thresholds and the virtual channels, shows the flashing-yellow-arrow pairs
of the buffer on its page 4, and rewrites the monitoring categories it derives from your
answers.]=])
set(HELP_WORD_WIZARD_NOT_SET [=[<li><a href="#frmVtr2Permissives1">Permissives</a></li>
<li><a href="#frmVtr2LOS">Dark Channel Maps 1, 2, 3</a></li>
<li><a href="#frmVtr2CurrentSense">Current Sense Threshold Parameters</a></li>
<li><a href="#frmVtr2Virtual">Virtual Channel Assignments</a></li>
<li><a href="#frmVtr2FYA">FYA Parameters</a></li>
<li><a href="#frmVtr2UnitData">Unit Data</a></li>]=])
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
