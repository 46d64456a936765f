// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/multiple_input.h"
#include "params/ui/channel_forms.h"

namespace corvane {

namespace {

// The Rpn family calls the category dual indication; its closing question keeps the multiple
// input wording of the other families.
FormTexts TextsOf(const FormInfo& info) {
    // Only the Rpn family, recognised by its form-name prefix, gets a different enable caption;
    // the other two texts are the same for all families.
    const bool rpn = info.name.starts_with("frmRpn");
    return {
        rpn ? QStringLiteral("Dual Indication Enable") : QStringLiteral("Multiple Input Enable"),
        QStringLiteral("Multiple Input Channel parameters have been modified."),
        QStringLiteral("Close Multiple Input Channel Parameter form?")};
}

// Texts for one of the three enable grids: the frame's object name, its title and the note shown
// with it.
struct SetTexts {
    const char* frame;
    const char* title;
    const char* note;
};

// Green-yellow, yellow-red, green-red.
constexpr SetTexts kVtrSets[3] = {
    {"frmGYEnable", "GY Multiple Input Channel Enable",
     "A check mark ENABLES a channel for GY Multiple Input Monitoring:"},
    {"frmYREnable", "YR Multiple Input Channel Enable",
     "A check mark ENABLES a channel for YR Multiple Input Monitoring:"},
    {"frmGREnable", "GR Multiple Input Channel Enable",
     "A check mark ENABLES a channel for GR Multiple Input Monitoring:"},
};
// Rows keep the same green-yellow, yellow-red, green-red order as kVtrSets, whatever the frame
// names, because row s feeds grid set s.
constexpr SetTexts kRpnSets[3] = {
    {"Frame2", "Green - Yellow Multiple Input Channel Enable",
     "A check mark ENABLES a channel for Green-Yellow Dual Indication Monitoring:"},
    {"Frame1", "Yellow - Red Multiple Input Channel Enable",
     "A check mark ENABLES a channel for Yellow-Red Dual Indication Monitoring:"},
    {"Frame3", "Green - Red Multiple Input Channel Enable",
     "A check mark ENABLES a channel for Green-Red Dual Indication Monitoring:"},
};

}  // namespace

MultipleInputForm::MultipleInputForm(MainWindow& main, const FormInfo& info)
    : ChannelGridForm(main, info, TextsOf(info)) {
    const SetTexts* sets = family() == Family::Rpn ? kRpnSets : kVtrSets;
    // How many enable boxes this family shows in each grid.
    const int shown = MultipleInputChannels(family());
    // Each set's grid is given the base 32 * s (0, 32, 64) and a span of 32.
    for (int s = 0; s < 3; ++s) {
        addNote(QStringLiteral("lblNote%1").arg(s + 1), QString::fromLatin1(sets[s].note));
        addGrid(QString::fromLatin1(sets[s].frame), QString::fromLatin1(sets[s].title),
                QStringLiteral("chkEnableCh"), 32 * s, 32, shown);
    }
    finish();
}

std::vector<QString> MultipleInputForm::showImage(const KeyImage& image) {
    // Grid sets 0, 1 and 2 take the decoded green-yellow, yellow-red and green-red sets, matching
    // the constructor's order.
    const MultipleInput m = DecodeMultipleInput(image, family());
    showGridSet(0, m.greenYellow);
    showGridSet(1, m.yellowRed);
    showGridSet(2, m.greenRed);
    // No texts are returned, so only the form's bytes are held and compared.
    return {};
}

void MultipleInputForm::encodeControls(KeyImage& image) const {
    // The grid sets go back in the order they were shown, so each one encodes into its own set.
    EncodeMultipleInput({gridSet(0), gridSet(1), gridSet(2)}, family(), image);
}

void MultipleInputForm::setDefaults() {
    const MultipleInput m = DefaultMultipleInput(family());
    showGridSet(0, m.greenYellow);
    showGridSet(1, m.yellowRed);
    showGridSet(2, m.greenRed);
}

}  // namespace corvane
