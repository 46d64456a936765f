// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/red_fail.h"
#include "params/ui/channel_forms.h"

namespace corvane {

RedFailForm::RedFailForm(MainWindow& main, const FormInfo& info)
    : ChannelGridForm(main, info,
                      FormTexts{QStringLiteral("Red Fail Enable"),
                                QStringLiteral("Red Fail Enable parameters have been modified."),
                                QStringLiteral("Close Red Fail Enable Parameter form?")}) {
    // The note label goes above the grid; finish runs last, after the controls are in place.
    addNote(QStringLiteral("lblNote1"),
            QStringLiteral("A check mark ENABLES a channel for Red Fail Monitoring:"));
    addGrid(QStringLiteral("frmRedFail"), QStringLiteral("Red Fail Enable"),
            QStringLiteral("chkEnableCh"), 0, 32, kRedFailChannels);
    finish();
}

std::vector<QString> RedFailForm::showImage(const KeyImage& image) {
    // The form has a single grid, index 0, filled from the decoded channel set. No texts are
    // returned.
    showGridSet(0, DecodeRedFail(image).channels);
    return {};
}

void RedFailForm::encodeControls(KeyImage& image) const {
    // Writes only the grid-0 channel set into the caller's image.
    EncodeRedFail({gridSet(0)}, image);
}

void RedFailForm::setDefaults() {
    // Defaults reach the grid by the same path as a loaded image, through DefaultRedFail's channel
    // set.
    showGridSet(0, DefaultRedFail().channels);
}

}  // namespace corvane
