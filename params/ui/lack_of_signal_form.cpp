// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>

#include "params/lack_of_signal.h"
#include "params/ui/channel_forms.h"

namespace corvane {

LackOfSignalForm::LackOfSignalForm(MainWindow& main, const FormInfo& info)
    : ChannelGridForm(main, info,
                      FormTexts{QStringLiteral("Lack of Signal"),
                                QStringLiteral("Lack of Signal parameters have been modified."),
                                QStringLiteral("Close Lack of Signal Parameter form?")}) {
    addNote(QStringLiteral("lblNote1"),
            QStringLiteral("A check mark ENABLES a channel for Lack of Signal Monitoring:"));
    // The second argument is the frame's caption, and the third argument is the first number used
    // after the chkEnableCh prefix.
    addGrid(QStringLiteral("Frame1"), QStringLiteral("Lack of Signal Enable"),
            QStringLiteral("chkEnableCh"), 0, 32, 32);
    addNote(QStringLiteral("lblNote2"),
            QStringLiteral("A check mark DISABLES a channel for Lack of Signal Monitoring:"));
    // The four maps share the chkDarkCh prefix and are kept apart by 32 * (m - 1): maps 1 to 4
    // start at 0, 32, 64 and 96.
    for (int m = 1; m <= 4; ++m)
        addGrid(ArrayName(QStringLiteral("LOIMap"), m - 1),
                QStringLiteral("Dark Channel Map #%1").arg(m), QStringLiteral("chkDarkCh"),
                32 * (m - 1), 32, 32);
    addNote(QStringLiteral("Label1"),
            QStringLiteral("(By convention, Dark Channel Map #4 is programmed with the "
                           "Pedestrian channels.)"));
    finish();
}

std::vector<QString> LackOfSignalForm::showImage(const KeyImage& image) {
    const LackOfSignal m = DecodeLackOfSignal(image);
    // Grid 0 is the enable grid, added first; dark map i is grid 1 + i, following the order of the
    // addGrid() calls.
    showGridSet(0, m.enable);
    for (int i = 0; i < 4; ++i) showGridSet(1 + i, m.darkMap[static_cast<std::size_t>(i)]);
    return {};
}

void LackOfSignalForm::encodeControls(KeyImage& image) const {
    LackOfSignal m;
    // This mirrors showImage(): grid 0 becomes the enable set and grids 1 to 4 become dark maps 0
    // to 3.
    m.enable = gridSet(0);
    for (int i = 0; i < 4; ++i) m.darkMap[static_cast<std::size_t>(i)] = gridSet(1 + i);
    EncodeLackOfSignal(m, image);
}

void LackOfSignalForm::setDefaults() {
    // The same grid-to-field mapping as showImage(), filled from the default values instead of a
    // key image.
    const LackOfSignal m = DefaultLackOfSignal();
    showGridSet(0, m.enable);
    for (int i = 0; i < 4; ++i) showGridSet(1 + i, m.darkMap[static_cast<std::size_t>(i)]);
}

}  // namespace corvane
