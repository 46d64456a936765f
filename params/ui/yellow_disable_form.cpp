// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/channel_forms.h"
#include "params/yellow_disable.h"

namespace corvane {

// Builds the Yellow Disable form as one grid of channel check boxes, grid 0. The image's
// yellow-disable channel set for the form's family is decoded onto that grid by showImage.
// encodeControls writes the grid's checked channels back into the image, and setDefaults shows the
// default set. All three address grid 0, the only grid added here.
YellowDisableForm::YellowDisableForm(MainWindow& main, const FormInfo& info)
    : ChannelGridForm(main, info,
                      FormTexts{QStringLiteral("Yellow Disable"),
                                QStringLiteral("Yellow Disable parameters have been modified."),
                                QStringLiteral("Close Yellow Disable Parameter form?")}) {
    // How many channels this family shows; the boxes beyond that count stay hidden.
    const int shown = YellowDisableChannels(family());
    // The Vtr form has exactly its 28 boxes; the Rpn form has 32, channels 19 to 32 hidden.
    const int boxes = family() == Family::Vtr ? shown : 32;
    addNote(QStringLiteral("lblNote1"),
            QStringLiteral("A check mark DISABLES the Yellow input for all monitoring functions:"));
    // Grid 0 gets `boxes` check boxes on the chkEnableCh name, of which the first `shown` are
    // visible.
    addGrid(QStringLiteral("frmYellowDisable"), QStringLiteral("Yellow Disable"),
            QStringLiteral("chkEnableCh"), 0, boxes, shown);
    // Runs after the note and the grid are added.
    finish();
}

std::vector<QString> YellowDisableForm::showImage(const KeyImage& image) {
    showGridSet(0, DecodeYellowDisable(image, family()).channels);
    // Decoding yields no warnings, so the list is always empty.
    return {};
}

void YellowDisableForm::encodeControls(KeyImage& image) const {
    // The model takes only the grid's channel set.
    EncodeYellowDisable({gridSet(0)}, family(), image);
}

void YellowDisableForm::setDefaults() {
    showGridSet(0, DefaultYellowDisable().channels);
}

}  // namespace corvane
