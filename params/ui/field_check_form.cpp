// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include <algorithm>

#include "params/field_check.h"
#include "params/ui/channel_forms.h"

namespace corvane {

namespace {

// Captions in colour order, 0 red, 1 yellow, 2 green; the same index is the colour argument of
// input(), inputSet() and showInputSet(), and the matching entry of kInputNames ends each box's
// accessible name.
constexpr const char* kInputCaptions[3] = {"R", "Y", "G"};
constexpr const char* kInputNames[3] = {"Red", "Yellow", "Green"};

}  // namespace

// Every box gets its caption text here, but its fixed width and accessible name are set only
// later, in applyCaptions().
FieldCheckForm::FieldCheckForm(MainWindow& main, const FormInfo& info)
    : ChannelGridForm(main, info,
                      FormTexts{QStringLiteral("Field Check Enable"),
                                QStringLiteral("Field Check parameters have been modified."),
                                QStringLiteral("Close Field Check Parameter form?")}) {
    addNote(QStringLiteral("lblNote1"),
            QStringLiteral("A check mark ENABLES a channel input for Field Check Monitoring:"));
    auto* outer = new QGroupBox(QStringLiteral("Field Check Input Enable"), this);
    outer->setObjectName(QStringLiteral("fraInputEnable"));
    auto* grid = new QGridLayout(outer);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    std::vector<QCheckBox*> order;
    // Sixteen channels to a row, each channel a column of its three inputs.
    for (int n = 1; n <= 32; ++n) {
        auto* frame = new QGroupBox(QStringLiteral("CH%1").arg(n), outer);
        frame->setObjectName(ArrayName(QStringLiteral("frmCh"), n - 1));
        // The caption stands over the middle of its column of inputs.
        frame->setAlignment(Qt::AlignHCenter);
        frmCh_[static_cast<std::size_t>(n - 1)] = frame;
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(4, 2, 2, 2);
        column->setSpacing(0);
        for (int colour = 0; colour < 3; ++colour) {
            // A channel's three boxes get consecutive numbers: channel 2 green is 3 * 1 + 2 = 5,
            // and channel 32 red is 93.
            const int index = 3 * (n - 1) + colour;
            auto* box = new QCheckBox(QString::fromLatin1(kInputCaptions[colour]), frame);
            box->setObjectName(ArrayName(QStringLiteral("chkIEnable"), index));
            chkIEnable_[static_cast<std::size_t>(index)] = box;
            column->addWidget(box);
            // The list runs channel by channel, red, yellow, green within each, and goes to
            // addBoxes() only once all 96 boxes exist.
            order.push_back(box);
        }
        // Channels 1 to 16 fill row 0 and channels 17 to 32 fill row 1: channel 17 gives (16 / 16,
        // 16 % 16), so row 1, column 0.
        grid->addWidget(frame, (n - 1) / 16, (n - 1) % 16);
    }
    // Column 16 lies past the last channel column, so the spare width goes there and the channel
    // columns keep their own width.
    grid->setColumnStretch(16, 1);
    addFrame(outer);
    addBoxes(order);
    finish();
}

void FieldCheckForm::applyCaptions() {
    // One width for every box, from channel 1's red box and the three captions, so the R, Y and G
    // columns line up across all channels.
    const int width =
        boxWidth(input(1, 0), {QStringLiteral("R"), QStringLiteral("Y"), QStringLiteral("G")});
    for (int n = 1; n <= 32; ++n) {
        frmCh_[static_cast<std::size_t>(n - 1)]->setTitle(channelCaption(n));
        for (int colour = 0; colour < 3; ++colour) {
            QCheckBox* box = input(n, colour);
            box->setFixedWidth(width);
            box->setAccessibleName(channelName(n) + QLatin1Char(' ') +
                                   QString::fromLatin1(kInputNames[colour]));
        }
    }
    // Every channel column as wide as the widest, so that the grid stays even with labels.
    int frameWidth = 0;
    for (QGroupBox* frame : frmCh_) {
        frame->setMinimumWidth(0);
        frameWidth = std::max(frameWidth, frame->sizeHint().width());
    }
    for (QGroupBox* frame : frmCh_) frame->setFixedWidth(frameWidth);
    ChannelGridForm::applyCaptions();
}

// Starts from the empty set 0 and adds each channel whose box in this colour is ticked; an
// unticked box passes false to WithChannel().
ChannelSet FieldCheckForm::inputSet(int colour) const {
    ChannelSet set = 0;
    for (int n = 1; n <= 32; ++n) set = WithChannel(set, n, input(n, colour)->isChecked());
    return set;
}

void FieldCheckForm::showInputSet(int colour, ChannelSet set) {
    for (int n = 1; n <= 32; ++n) input(n, colour)->setChecked(HasChannel(set, n));
}

std::vector<QString> FieldCheckForm::showImage(const KeyImage& image) {
    // The decoding depends on the form's family; the empty vector hands back no texts.
    const FieldCheck m = DecodeFieldCheck(image, family());
    showInputSet(0, m.red);
    showInputSet(1, m.yellow);
    showInputSet(2, m.green);
    return {};
}

void FieldCheckForm::encodeControls(KeyImage& image) const {
    // The three sets go in the same red, yellow, green order that showImage() reads them back from
    // the decoded FieldCheck.
    EncodeFieldCheck({inputSet(0), inputSet(1), inputSet(2)}, family(), image);
}

void FieldCheckForm::setDefaults() {
    const FieldCheck m = DefaultFieldCheck();
    showInputSet(0, m.red);
    showInputSet(1, m.yellow);
    showInputSet(2, m.green);
}

}  // namespace corvane
