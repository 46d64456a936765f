// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/clearance.h"
#include "params/ui/channel_forms.h"

namespace corvane {

// The title repeats FamilyOfForm's frmRpn prefix test, because family() is not yet set while the
// base constructor's arguments are built.
ClearanceForm::ClearanceForm(MainWindow& main, const FormInfo& info)
    : ChannelGridForm(main, info,
                      FormTexts{info.name.starts_with("frmRpn") ? QStringLiteral("Clearance Enable")
                                                                : QStringLiteral("Clearance"),
                                QStringLiteral("Clearance parameters have been modified."),
                                QStringLiteral("Close Clearance Parameter form?")}) {
    const int shown = ClearanceChannels(family());
    addNote(QStringLiteral("lblNote1"),
            QStringLiteral("A check mark ENABLES a channel for Minimum Yellow Change Monitoring:"));
    // Both grids use one 64-element chkEnableCh array: elements 0 to 31 belong to grid 0, and 32
    // to 63 to grid 1.
    addGrid(QStringLiteral("frmGYEnable"), QStringLiteral("Minimum Yellow Change Enable"),
            QStringLiteral("chkEnableCh"), 0, 32, shown);
    addNote(QStringLiteral("lblNote2"),
            QStringLiteral("A check mark ENABLES a channel for Minimum Yellow Plus Red Clearance "
                           "Monitoring:"));
    addGrid(QStringLiteral("frmYREnable"),
            family() == Family::Rpn ? QStringLiteral("Minimum Yellow Plus Red Change Enable")
                                    : QStringLiteral("Minimum Yellow Plus Red Enable"),
            QStringLiteral("chkEnableCh"), 32, 32, shown);
    finish();
}

std::vector<QString> ClearanceForm::showImage(const KeyImage& image) {
    // Grid 0 is minimum yellow and grid 1 yellow plus red, by the order of the addGrid calls in
    // the constructor.
    const Clearance m = DecodeClearance(image, family());
    showGridSet(0, m.minYellow);
    showGridSet(1, m.minYellowPlusRed);
    return {};
}

void ClearanceForm::encodeControls(KeyImage& image) const {
    // gridSet returns channels above `shown` clear, so for Rpn only the shown channels can be set
    // in what is encoded.
    EncodeClearance({gridSet(0), gridSet(1)}, family(), image);
}

void ClearanceForm::setDefaults() {
    // Every one of the 64 boxes, the hidden Rpn ones too; those are never read.
    setAllBoxes(0, true);
    setAllBoxes(1, true);
}

}  // namespace corvane
