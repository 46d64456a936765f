// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The topics every family's help file has besides those of its parameter forms and its check
// rules: the windows F1 can be pressed in, the wizard's pages, and the chapters they link to.
// The help file tests look for them in the built files, the window tests open them.

#include <string_view>

namespace corvane::testing {

inline constexpr std::string_view kCommonHelpTopics[] = {
    "contents",        "frmMain",         "frmKeyDump",
    "frmConfigCRC",    "frmConfigTarget", "frmOpenPort",
    "frmCommBox",      "frmProduction",   "frmAbout",
    "frmReport",       "frmLog",          "frmCompare",
    "frmConfirm",      "frmHistory",      "frmPractice",
    "frmWizard-page1", "frmWizard-page2", "frmWizard-page3",
    "frmWizard-page4", "frmWizard-page5", "frmWizard-page6",
    "frmWizard-page7", "frmWizard-page8", "key-operations",
    "key-files",       "reports",         "parameter-check",
    "port-settings",   "practising",      "key-layout",
    "first-key",       "glossary",        "index"};

}  // namespace corvane::testing
