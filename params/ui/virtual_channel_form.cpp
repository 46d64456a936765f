// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/virtual_channel_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/ui/app_state.h"
#include "params/channels.h"
#include "params/virtual_channels.h"

namespace corvane {

namespace {

const QString kCaption = QStringLiteral("Virtual Channels");
const QString kModified = QStringLiteral("Virtual Channel parameters have been modified.");
const QString kQuestion = QStringLiteral("Close Virtual Channel Parameter form?");

// Row c of every frame uses label c, so the rows run red, yellow, green from the top.
const char* const kRowLabels[3] = {"Red Source:", "Yellow Source:", "Green Source:"};
const char* const kColourNames[3] = {"Red", "Yellow", "Green"};

}  // namespace

// The family is taken from the form's name: any name starting with "frmVtr2" selects Vtr2, and
// every other name selects Vtr. It tells decode and encode which family the image belongs to.
VirtualChannelForm::VirtualChannelForm(MainWindow& main, const FormInfo& info)
    : ParameterForm(main, info, FormTexts{kCaption, kModified, kQuestion}),
      family_(info.name.starts_with("frmVtr2") ? Family::Vtr2 : Family::Vtr) {
    auto* root = new QVBoxLayout(body());
    root->setContentsMargins(9, 9, 9, 0);
    auto* note = new QLabel(
        QStringLiteral("Select the Source Channel and Color input for each Virtual Channel:"),
        this);
    note->setObjectName(QStringLiteral("lblNote1"));
    root->addWidget(note);
    auto* frames = new QHBoxLayout;
    root->addLayout(frames);
    std::vector<QWidget*> order;
    // There are four virtual channels, CH29 to CH32, with three rows each. Row k is 3*(v-29)+c;
    // for example, CH31's yellow row is 3*2+1 = 7.
    for (int v = 29; v <= 32; ++v) {
        auto* frame = new QGroupBox(QStringLiteral("CH%1").arg(v), this);
        frame->setObjectName(ArrayName(QStringLiteral("frmVirtual"), v - 29));
        auto* grid = new QGridLayout(frame);
        for (int c = 0; c < 3; ++c) {
            const int k = 3 * (v - 29) + c;
            auto* label = new QLabel(QString::fromLatin1(kRowLabels[c]), frame);
            label->setObjectName(ArrayName(QStringLiteral("Label1"), k));
            auto* source = new QComboBox(frame);
            source->setObjectName(ArrayName(QStringLiteral("cmbSource"), k));
            source->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            label->setBuddy(source);
            auto* colour = new QComboBox(frame);
            colour->setObjectName(ArrayName(QStringLiteral("cmbColor"), k));
            // Colour index i stands for stored colour i+1, so Red is 1, Yel is 2 and Grn is 3.
            colour->addItems({QStringLiteral("Red"), QStringLiteral("Yel"), QStringLiteral("Grn")});
            // A list without a label of its own: named after its row.
            colour->setAccessibleName(QStringLiteral("%1 Color").arg(kColourNames[c]));
            grid->addWidget(label, c, 0);
            grid->addWidget(source, c, 1);
            grid->addWidget(colour, c, 2);
            source_[k] = source;
            colour_[k] = colour;
            order.push_back(source);
            order.push_back(colour);
            // The colour list can be used only while a source channel is picked. Index 0 is
            // "None", and -1 means no selection.
            connect(source, &QComboBox::currentIndexChanged, colour,
                    [colour](int index) { colour->setEnabled(index > 0); });
        }
        frames->addWidget(frame);
    }
    frames->addStretch();
    root->addStretch();
    addButtons();
    // Tab order goes source, then colour, row by row through all four frames.
    chainTabOrder(order);
}

// The source lists are rebuilt so their labels follow the current label options. Item n is channel
// n because item 0 is "None".
void VirtualChannelForm::applyCaptions() {
    const RunOptions& o = state().options;
    for (QComboBox* source : source_) {
        const int shown = source->currentIndex();
        source->clear();
        source->addItem(QStringLiteral("None"));
        for (int n = 1; n <= VirtualSource::kMaxSourceChannel; ++n)
            source->addItem(QStringLiteral("CH ") + QString::fromStdString(ChannelLabel(
                                                        n, o.PhasePedLabels, o.TargetModel)));
        // clear() resets the index to -1. On the first build the stored index was also -1, so
        // max() lands on "None".
        source->setCurrentIndex(std::max(shown, 0));
    }
    // The lists size to their contents, so the form is refitted after their texts change.
    fixSize();
}

void VirtualChannelForm::showNone(int row) {
    source_[row]->setCurrentIndex(0);
    // An unassigned row shows its own colour, row % 3; for example, row 4 shows Yel.
    colour_[row]->setCurrentIndex(row % 3);
    colour_[row]->setEnabled(false);
}

std::vector<QString> VirtualChannelForm::showImage(const KeyImage& image) {
    const VirtualChannels model = DecodeVirtualChannels(image, family_);
    for (int k = 0; k < kRows; ++k) {
        // Row k reads source[k/3][k%3]; for example, row 7 reads source[2][1].
        const VirtualSource& s = model.source[k / 3][k % 3];
        if (!s.assigned()) {
            showNone(k);
            continue;
        }
        // The channel number is used directly as the list index, because item 0 is "None".
        source_[k]->setCurrentIndex(s.channel);
        colour_[k]->setEnabled(true);
        // The colour of bits 5-6; with none stored the list shows no selection. A set bit 7
        // (which the form always writes 0) does not hide the colour the byte names.
        colour_[k]->setCurrentIndex(s.colour == 0 ? -1 : s.colour - 1);
    }
    // This form holds no texts beside the bytes.
    return {};
}

void VirtualChannelForm::encodeControls(KeyImage& image) const {
    // Starting from the defaults means that rows left at "None" are written with their default
    // value.
    VirtualChannels model = DefaultVirtualChannels();
    for (int k = 0; k < kRows; ++k) {
        const int channel = source_[k]->currentIndex();
        // Both "None" (0) and no selection (-1) are skipped.
        if (channel <= 0) continue;
        VirtualSource& s = model.source[k / 3][k % 3];
        s.channel = static_cast<std::uint8_t>(channel);
        // The list index plus one gives the stored colour; for example, Yel at index 1 becomes 2,
        // and no selection (-1) becomes 0.
        s.colour = static_cast<std::uint8_t>(colour_[k]->currentIndex() + 1);
    }
    EncodeVirtualChannels(model, family_, image);
}

void VirtualChannelForm::setDefaults() {
    // Every row goes back to "None", showing its own colour with the colour list disabled.
    for (int k = 0; k < kRows; ++k) showNone(k);
}

}  // namespace corvane
