// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/fya_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/message.h"
#include "app/ui/app_state.h"
#include "app/version.h"
#include "params/channels.h"
#include "params/fya.h"

namespace corvane {

namespace {

const QString kCaption = QStringLiteral("Flashing Yellow Arrow (FYA)");
const QString kModified = QStringLiteral("Flashing Yellow Arrow parameters have been modified.");
const QString kQuestion = QStringLiteral("Close Flashing Yellow Arrow Parameter form?");

constexpr int kChannels = 32;

// A frame holding one channel list and the option box beside it.
QGroupBox* ChannelFrame(QWidget* parent, const QString& title, QComboBox*& list, QCheckBox*& box,
                        const QString& boxCaption) {
    auto* frame = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(6, 2, 6, 4);
    list = new QComboBox(frame);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box = new QCheckBox(boxCaption, frame);
    row->addWidget(list);
    row->addWidget(box);
    row->addStretch();
    return frame;
}

}  // namespace

FyaForm::FyaForm(MainWindow& main, const FormInfo& info)
    : ParameterForm(main, info, FormTexts{kCaption, kModified, kQuestion}),
      family_(info.name.starts_with("frmVtr2") ? Family::Vtr2 : Family::Vtr),
      pairs_(FyaPairCount(family_)) {
    auto* root = new QVBoxLayout(body());
    root->setContentsMargins(9, 9, 9, 0);
    auto* grid = new QGridLayout;
    root->addLayout(grid);
    // Two rows of pairs: 3 columns for the Vtr's 6, 4 for the Vtr2's 8.
    const int columns = pairs_ / 2;
    std::vector<QWidget*> order;
    for (int k = 1; k <= pairs_; ++k) {
        PairControls& c = controls_[k - 1];
        const QString pair = QStringLiteral("FYA #%1").arg(k);
        auto* frame = new QGroupBox(pair, this);
        frame->setObjectName(ArrayName(QStringLiteral("fraFYA"), k - 1));
        auto* column = new QVBoxLayout(frame);
        column->setSpacing(2);
        c.enable = new QCheckBox(QStringLiteral("FYA Channel Enable"), frame);
        column->addWidget(c.enable);
        column->addWidget(ChannelFrame(frame, QStringLiteral("OLP Channel (R,Y,fY)"), c.olp,
                                       c.flashRate, QStringLiteral("Flash Rate Detect")));
        column->addWidget(ChannelFrame(frame, QStringLiteral("Protected Channel (G)"), c.greenArrow,
                                       c.redYellow, QStringLiteral("Red-Yellow Enable")));
        column->addWidget(ChannelFrame(frame, QStringLiteral("Opposing Thru Channel"), c.opposing,
                                       c.trap, QStringLiteral("Yellow Trap Detect")));
        const auto name = [&](QWidget* w, const char* array, const char* what) {
            w->setObjectName(ArrayName(QString::fromLatin1(array), k - 1));
            // Every pair has the same captions: the pair's number tells them apart.
            w->setAccessibleName(pair + QLatin1Char(' ') + QString::fromLatin1(what));
            order.push_back(w);
        };
        name(c.enable, "chkFYAEnable", "FYA Channel Enable");
        name(c.olp, "cmbOLPchannel", "OLP Channel");
        name(c.flashRate, "chkFlashRateEnable", "Flash Rate Detect");
        name(c.greenArrow, "cmbGAchannel", "Protected Channel");
        name(c.redYellow, "chkRYEnable", "Red-Yellow Enable");
        name(c.opposing, "cmbOppThruchannel", "Opposing Thru Channel");
        name(c.trap, "chkTrapEnable", "Yellow Trap Detect");
        if (family_ == Family::Vtr2) {
            // The opposing through channel counts only with yellow trap detection.
            c.opposing->setEnabled(false);
            connect(c.trap, &QCheckBox::toggled, c.opposing, &QWidget::setEnabled);
        }
        grid->addWidget(frame, (k - 1) / columns, (k - 1) % columns);
    }
    if (family_ == Family::Vtr2) {
        auto* note = new QLabel(QStringLiteral("NOTE: FYA Pairs #7 and #8 are only supported by "
                                               "the VTRip3316 with firmware version xx20 or "
                                               "higher."),
                                this);
        note->setObjectName(QStringLiteral("lblFYA_MFG"));
        root->addWidget(note);
    }
    root->addStretch();
    addButtons();
    chainTabOrder(order);
}

void FyaForm::applyCaptions() {
    const RunOptions& o = state().options;
    auto fill = [&](QComboBox* list, bool none) {
        const int shown = list->currentIndex();
        list->clear();
        if (none) list->addItem(QStringLiteral("None"));
        for (int n = 1; n <= kChannels; ++n)
            list->addItem(QStringLiteral("CH ") +
                          QString::fromStdString(ChannelLabel(n, o.PhasePedLabels, o.TargetModel)));
        list->setCurrentIndex(std::max(shown, 0));
    };
    for (int k = 0; k < pairs_; ++k) {
        fill(controls_[k].olp, false);
        fill(controls_[k].greenArrow, true);
        fill(controls_[k].opposing, true);
    }
    fixSize();
}

std::vector<std::size_t> FyaForm::heldOffsets() const {
    // All OLP bytes, then all protected bytes, then all opposing bytes, each in pair order.
    std::vector<std::size_t> offsets;
    for (int field = 0; field < 3; ++field) {
        for (int k = 1; k <= pairs_; ++k) {
            const FyaOffsets o = FyaPairOffsets(family_, k);
            offsets.push_back(field == 0 ? o.olp : field == 1 ? o.protectedChannel : o.opposing);
        }
    }
    return offsets;
}

void FyaForm::show(const KeyImage& image) {
    const FyaAssignments model = DecodeFya(image, family_);
    for (int k = 0; k < pairs_; ++k) {
        const FyaPair& p = model.pairs[k];
        PairControls& c = controls_[k];
        c.enable->setChecked(p.enabled);
        c.olp->setCurrentIndex(p.olpChannel - 1);
        c.flashRate->setChecked(p.flashRateDetect);
        // Channels beyond the list show as None.
        c.greenArrow->setCurrentIndex(p.protectedChannel <= kChannels ? p.protectedChannel : 0);
        c.redYellow->setChecked(p.redYellowEnable);
        c.opposing->setCurrentIndex(p.opposingChannel <= kChannels ? p.opposingChannel : 0);
        c.trap->setChecked(p.yellowTrapDetect);
    }
}

std::vector<QString> FyaForm::showImage(const KeyImage& image) {
    if (family_ == Family::Vtr2 && !state().AppBufferValid()) {
        // The pairs 7 and 8 of a key whose application-specific area this program does not
        // know may mean something else: say so every time, then show the bytes as they are.
        showMessage({"Datakey Application Specific Buffer Error",
                     "The Application Specific Buffer contents read from the Datakey is not "
                     "consistent with this version of the Corvane program (v" +
                         std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
                         ").\r\n\r\nThe resulting data shown in the FYA Parameter Form may not "
                         "be correct.",
                     MessageIcon::Critical});
    }
    show(image);
    return {};
}

void FyaForm::encodeControls(KeyImage& image) const {
    FyaAssignments model;
    model.pairCount = pairs_;
    for (int k = 0; k < pairs_; ++k) {
        const PairControls& c = controls_[k];
        FyaPair& p = model.pairs[k];
        p.enabled = c.enable->isChecked();
        p.olpChannel = static_cast<std::uint8_t>(c.olp->currentIndex() + 1);
        p.flashRateDetect = c.flashRate->isChecked();
        p.protectedChannel = static_cast<std::uint8_t>(std::max(c.greenArrow->currentIndex(), 0));
        p.redYellowEnable = c.redYellow->isChecked();
        // A greyed list is still saved as it shows.
        p.opposingChannel = static_cast<std::uint8_t>(std::max(c.opposing->currentIndex(), 0));
        p.yellowTrapDetect = c.trap->isChecked();
    }
    EncodeFya(model, family_, image);
}

void FyaForm::setDefaults() {
    show(state().DefaultBuffer());
}

}  // namespace corvane
