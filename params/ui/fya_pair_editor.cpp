// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/fya_pair_editor.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>

#include <algorithm>

#include "params/channels.h"
#include "params/ui/parameter_form.h"

namespace corvane {

namespace {

// Every channel list holds CH 1 to CH 32, and showPairs() shows a protected or opposing channel
// above this as None.
constexpr int kChannels = 32;

// A frame holding one channel list and the option box that goes with it.
QGroupBox* ChannelFrame(QWidget* parent, const QString& title, QComboBox*& list, QCheckBox*& box,
                        const QString& boxCaption, bool listAboveBox) {
    // list and box are out-parameters: they come back pointing at new widgets whose parent is the
    // frame, and the caller keeps them in its Pair.
    auto* frame = new QGroupBox(title, parent);
    QBoxLayout* layout = nullptr;
    if (listAboveBox) {
        layout = new QVBoxLayout(frame);
    } else {
        layout = new QHBoxLayout(frame);
    }
    layout->setContentsMargins(6, 2, 6, 4);
    list = new QComboBox(frame);
    box = new QCheckBox(boxCaption, frame);
    layout->addWidget(list);
    layout->addWidget(box);
    if (!listAboveBox) {
        // Beside its box a list is as wide as its longest name.
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The stretch after the box keeps the list and box together at the left of the frame
        // instead of spreading them out.
        layout->addStretch();
    }
    return frame;
}

}  // namespace

FyaPairEditor::FyaPairEditor(const Options& options, QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Clamping to 1 keeps the k / columns and k % columns below from dividing by zero; a negative
    // pair count clamps to 0 and builds no frames.
    const int columns = std::max(options.columns, 1);
    pairs_.resize(static_cast<std::size_t>(std::max(options.pairs, 0)));
    for (int k = 0; k < pairCount(); ++k) {
        Pair& p = pairs_[static_cast<std::size_t>(k)];
        const QString pair = QStringLiteral("FYA #%1").arg(k + 1);
        p.frame = new QGroupBox(pair, this);
        p.frame->setObjectName(ArrayName(QStringLiteral("fraFYA"), k));
        auto* column = new QVBoxLayout(p.frame);
        column->setSpacing(2);
        p.enable = new QCheckBox(QStringLiteral("FYA Channel Enable"), p.frame);
        column->addWidget(p.enable);
        const bool above = options.listsAboveBoxes;
        p.olpFrame = ChannelFrame(p.frame, QStringLiteral("OLP Channel (R,Y,fY)"), p.olp,
                                  p.flashRate, QStringLiteral("Flash Rate Detect"), above);
        p.protectedFrame =
            ChannelFrame(p.frame, QStringLiteral("Protected Channel (G)"), p.protectedChannel,
                         p.redYellow, QStringLiteral("Red-Yellow Enable"), above);
        p.opposingFrame = ChannelFrame(p.frame, QStringLiteral("Opposing Thru Channel"), p.opposing,
                                       p.trap, QStringLiteral("Yellow Trap Detect"), above);
        column->addWidget(p.olpFrame);
        column->addWidget(p.protectedFrame);
        column->addWidget(p.opposingFrame);
        if (above) column->addStretch();
        // For pair k = 0 and "OLP Channel" this gives the accessible name "FYA #1 OLP Channel" and
        // the object name ArrayName("cmbOLPchannel", 0).
        const auto name = [&](QWidget* w, const char* array, const char* what) {
            w->setObjectName(ArrayName(QString::fromLatin1(array), k));
            // Every pair has the same captions: the pair's number tells them apart.
            w->setAccessibleName(pair + QLatin1Char(' ') + QString::fromLatin1(what));
        };
        name(p.enable, "chkFYAEnable", "FYA Channel Enable");
        name(p.olp, "cmbOLPchannel", "OLP Channel");
        name(p.flashRate, "chkFlashRateEnable", "Flash Rate Detect");
        name(p.protectedChannel, "cmbGAchannel", "Protected Channel");
        name(p.redYellow, "chkRYEnable", "Red-Yellow Enable");
        name(p.opposing, "cmbOppThruchannel", "Opposing Thru Channel");
        name(p.trap, "chkTrapEnable", "Yellow Trap Detect");
        if (options.opposingFollowsTrap) {
            // The opposing through channel counts only with yellow trap detection.
            p.opposing->setEnabled(false);
            connect(p.trap, &QCheckBox::toggled, p.opposing, &QWidget::setEnabled);
        }
        // With 3 columns, pair index 4 (FYA #5) lands in row 1, column 1.
        grid->addWidget(p.frame, k / columns, k % columns);
    }
}

std::vector<QWidget*> FyaPairEditor::tabOrder() const {
    std::vector<QWidget*> order;
    // Seven controls for each pair, in the order the frame stacks them, so six pairs give 42
    // entries.
    for (const Pair& p : pairs_) {
        order.insert(order.end(), {p.enable, p.olp, p.flashRate, p.protectedChannel, p.redYellow,
                                   p.opposing, p.trap});
    }
    return order;
}

void FyaPairEditor::fillChannelLists(bool phasePedLabels, int targetModel) {
    // The position is saved before clear() resets it to -1; on a new empty list it is -1 and
    // std::max() turns it into 0, so OLP shows CH 1 and the other lists show None.
    const auto fill = [&](QComboBox* list, bool none) {
        const int shown = list->currentIndex();
        list->clear();
        if (none) list->addItem(QStringLiteral("None"));
        for (int n = 1; n <= kChannels; ++n)
            list->addItem(QStringLiteral("CH ") +
                          QString::fromStdString(ChannelLabel(n, phasePedLabels, targetModel)));
        list->setCurrentIndex(std::max(shown, 0));
    };
    for (const Pair& p : pairs_) {
        fill(p.olp, false);
        fill(p.protectedChannel, true);
        fill(p.opposing, true);
    }
}

void FyaPairEditor::showPairs(const FyaAssignments& assignments, int count) {
    for (int k = 0; k < std::min(count, pairCount()); ++k) {
        const FyaPair& a = assignments.pairs[static_cast<std::size_t>(k)];
        const Pair& p = pair(k);
        p.enable->setChecked(a.enabled);
        // The OLP list has no None, so channel n sits at index n - 1: channel 3 is index 2.
        p.olp->setCurrentIndex(a.olpChannel - 1);
        p.flashRate->setChecked(a.flashRateDetect);
        // Channels beyond the list show as None.
        p.protectedChannel->setCurrentIndex(a.protectedChannel <= kChannels ? a.protectedChannel
                                                                            : 0);
        p.redYellow->setChecked(a.redYellowEnable);
        p.opposing->setCurrentIndex(a.opposingChannel <= kChannels ? a.opposingChannel : 0);
        p.trap->setChecked(a.yellowTrapDetect);
    }
}

void FyaPairEditor::readPairs(FyaAssignments& assignments, int count) const {
    for (int k = 0; k < std::min(count, pairCount()); ++k) {
        const Pair& p = pair(k);
        FyaPair& a = assignments.pairs[static_cast<std::size_t>(k)];
        a.enabled = p.enable->isChecked();
        // The inverse of showPairs(): index 2 is stored as channel 3.
        a.olpChannel = static_cast<std::uint8_t>(p.olp->currentIndex() + 1);
        a.flashRateDetect = p.flashRate->isChecked();
        a.protectedChannel =
            static_cast<std::uint8_t>(std::max(p.protectedChannel->currentIndex(), 0));
        a.redYellowEnable = p.redYellow->isChecked();
        // A greyed list is still saved as it shows.
        a.opposingChannel = static_cast<std::uint8_t>(std::max(p.opposing->currentIndex(), 0));
        a.yellowTrapDetect = p.trap->isChecked();
    }
}

}  // namespace corvane
