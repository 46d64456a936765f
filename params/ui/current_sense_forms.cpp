// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/current_sense_forms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/ui/app_state.h"
#include "params/channels.h"

namespace corvane {

namespace {

// Texts shared by the Vtr and Vtr2 forms: the modified note and the close question for FormTexts,
// and the caption of every entry-error message.
const QString kModified = QStringLiteral("Current Sense parameters have been modified.");
const QString kQuestion = QStringLiteral("Close Current Sense Parameter form?");
const std::string kEntryError = "Data Entry Error";

// Full-scale buttons of a channel in frame order, and the code each stands for.
// Offset of channel 1's threshold in the Vtr layout.
constexpr int kVtrThresholdOffset = 118;
// Index b is the same in these captions, in kFullScaleCodes and in a channel's button 4i + b, so
// the three must stay in the same order.
const char* const kFullScaleCaptions[4] = {"1.O A", "0.50 A", "0.33 A", "0.25 A"};
constexpr std::uint8_t kFullScaleCodes[4] = {kFullScale100, kFullScale050, kFullScale033,
                                             kFullScale025};

// The colour tables below are all indexed by c (0 red, 1 yellow, 2 green), the same c as in
// enable_[c] and threshold_[c].
const char* const kColourCaptions[3] = {"RED", "YEL", "GRN"};
const char* const kEnableArrays[3] = {"chkROutEnable", "chkYOutEnable", "chkGOutEnable"};
const char* const kThresholdArrays[3] = {"txtROutThresh", "txtYOutThresh", "txtGOutThresh"};
const char* const kColourNames[3] = {"Red", "Yellow", "Green"};

// An empty box reads as 0, as does text toUInt cannot convert; "95" reads as 95.
unsigned Value(const QLineEdit* box) {
    return box->text().isEmpty() ? 0u : box->text().toUInt();
}

// Wide enough for `digits` digits and the frame of the box.
int BoxWidth(const QLineEdit* box, int digits) {
    // For two digits, this is the advance of "88" plus 14 px.
    return box->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('8'))) + 14;
}

}  // namespace

// Accepts digits only, right-aligned, with a width fixed for typedLength digits. A caller may
// still raise the maximum length past that, as the Vtr form does for three-digit bytes.
ThresholdBox::ThresholdBox(int typedLength, QWidget* parent)
    : FilteredLineEdit(TextFilter::Digits, parent) {
    setTypedLength(typedLength);
    setAlignment(Qt::AlignRight);
    setFixedWidth(BoxWidth(this, typedLength));
}

void ThresholdBox::focusOutEvent(QFocusEvent* event) {
    FilteredLineEdit::focusOutEvent(event);
    // Losing the focus to another window or to a popup does not count as leaving, so left() fires
    // only when the focus moves within the window.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    emit left();
}

// ---------------------------------------------------------------------------------------------

VtrCurrentSenseForm::VtrCurrentSenseForm(MainWindow& main)
    : ParameterForm(main, *FindForm("frmVtrCurrentSense"),
                    FormTexts{QStringLiteral("Current Sense"), kModified, kQuestion}) {
    // Channel i sits at row i / 14, column i % 14, so channel 15 (i = 14) starts the second row.
    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(6, 6, 6, 0);
    grid->setSpacing(3);
    std::vector<QWidget*> order;
    for (int i = 0; i < kChannels; ++i) {
        const QString channel = QStringLiteral("Channel %1 ").arg(i + 1);
        auto* frame = new QGroupBox(QStringLiteral("CH%1").arg(i + 1), this);
        frame->setObjectName(ArrayName(QStringLiteral("frmChannel"), i));
        frames_[i] = frame;
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(4, 2, 4, 4);
        column->setSpacing(1);
        auto* enable = new QCheckBox(QStringLiteral("Enable"), frame);
        enable->setObjectName(ArrayName(QStringLiteral("chkEnable"), i));
        enable->setAccessibleName(channel + QStringLiteral("Enable"));
        followMouse(enable);
        enable_[i] = enable;
        column->addWidget(enable);
        order.push_back(enable);
        auto* scaleLabel = new QLabel(QStringLiteral("Full Scale"), frame);
        scaleLabel->setObjectName(ArrayName(QStringLiteral("lblFS2"), i));
        column->addWidget(scaleLabel);
        // The four buttons of a channel exclude each other, not those of other channels.
        auto* group = new QButtonGroup(frame);
        for (int b = 0; b < 4; ++b) {
            auto* option = new QRadioButton(QString::fromLatin1(kFullScaleCaptions[b]), frame);
            // Buttons and their names run four to a channel: channel 3's 0.33 A button is
            // optFS(10) and fullScale_[10].
            option->setObjectName(ArrayName(QStringLiteral("optFS"), 4 * i + b));
            option->setAccessibleName(channel + QString::fromLatin1(kFullScaleCaptions[b]));
            group->addButton(option);
            fullScale_[4 * i + b] = option;
            column->addWidget(option);
            order.push_back(option);
        }
        auto* row = new QHBoxLayout;
        auto* box = new ThresholdBox(2, frame);
        box->setObjectName(ArrayName(QStringLiteral("txtFS"), i));
        box->setMaxLength(3);  // a stored byte above 99 still shows whole
        box->setAccessibleName(channel + QStringLiteral("Threshold % FS"));
        threshold_[i] = box;
        order.push_back(box);
        auto* percent = new QLabel(QStringLiteral("% FS"), frame);
        percent->setObjectName(ArrayName(QStringLiteral("lblFS1"), i));
        row->addWidget(box);
        row->addWidget(percent);
        row->addStretch();
        column->addLayout(row);
        grid->addWidget(frame, i / 14, i % 14);
        // A box is checked when the focus leaves it, not on each keystroke.
        connect(box, &ThresholdBox::left, this, [this, i] { checkThreshold(i); });
        // Only channels 25 and up grey out their full scale and threshold with their enable; below
        // that, followEnable always enables them.
        if (i >= 24) connect(enable, &QCheckBox::toggled, this, [this, i] { followEnable(i); });
    }
    grid->setRowStretch(2, 1);
    addButtons();
    // Tab runs channel by channel: the enable, the four full-scale buttons, then the threshold.
    chainTabOrder(order);
}

VtrCurrentSenseForm::~VtrCurrentSenseForm() {
    // A box that loses the focus while the window is torn down checks nothing.
    for (ThresholdBox* box : threshold_) box->blockSignals(true);
}

void VtrCurrentSenseForm::applyCaptions() {
    const RunOptions& o = state().options;
    // Frame titles come straight from the channel labels, with no trimming.
    for (int i = 0; i < kChannels; ++i)
        frames_[i]->setTitle(
            QString::fromStdString(ChannelLabel(i + 1, o.PhasePedLabels, o.TargetModel)));
    fixSize();
}

void VtrCurrentSenseForm::followEnable(int index) {
    // For example, index 30 with its enable clear greys out its four buttons and its box, while
    // index 5 stays enabled whatever its enable says.
    const bool on = index < 24 || enable_[index]->isChecked();
    for (int b = 0; b < 4; ++b) fullScale_[4 * index + b]->setEnabled(on);
    threshold_[index]->setEnabled(on);
}

std::vector<QString> VtrCurrentSenseForm::showImage(const KeyImage& image) {
    const VtrCurrentSense m = DecodeVtrCurrentSense(image);
    for (int i = 0; i < kChannels; ++i) {
        enable_[i]->setChecked(HasChannel(m.enable, i + 1));
        // A stored code that matches none of the four leaves every button of that channel clear.
        for (int b = 0; b < 4; ++b)
            fullScale_[4 * i + b]->setChecked(kFullScaleCodes[b] == m.fullScale[i]);
        // The read byte and its text are kept so encodeControls can tell a threshold left
        // untouched. A stored 120 shows as "120" and, if not edited, is written back as 120 rather
        // than as the encoder's capped value.
        threshold_[i]->setText(QString::number(m.thresholdPercent[i]));
        readThreshold_[i] = m.thresholdPercent[i];
        shownThreshold_[i] = threshold_[i]->text();
        followEnable(i);
    }
    return {};
}

void VtrCurrentSenseForm::encodeControls(KeyImage& image) const {
    VtrCurrentSense m;
    for (int i = 0; i < kChannels; ++i) {
        m.enable = WithChannel(m.enable, i + 1, enable_[i]->isChecked());
        // 1.0 A unless a button is checked. After a code that matched no button, none is checked,
        // so that channel is written as 1.0 A.
        m.fullScale[i] = kFullScale100;
        for (int b = 3; b >= 0; --b)
            if (fullScale_[4 * i + b]->isChecked()) {
                m.fullScale[i] = kFullScaleCodes[b];
                break;
            }
        // Clamped to 255 to fit a byte, so "999", the most three digits allow, goes to the encoder
        // as 255.
        m.thresholdPercent[i] = static_cast<std::uint8_t>(std::min(Value(threshold_[i]), 255u));
    }
    EncodeVtrCurrentSense(m, image);
    // The encoder caps what was typed; what was read and left alone is what the form read.
    // (A save never writes such a value: validateForSave refuses anything above the cap.)
    for (int i = 0; i < kChannels; ++i) {
        // setDefaults changes the text but not shownThreshold_, so a default that differs from
        // what was read is encoded normally.
        if (threshold_[i]->text() == shownThreshold_[i])
            image[static_cast<std::size_t>(kVtrThresholdOffset + i)] = readThreshold_[i];
    }
}

void VtrCurrentSenseForm::setDefaults() {
    const VtrCurrentSense d = DefaultVtrCurrentSense();
    for (int i = 0; i < kChannels; ++i) {
        enable_[i]->setChecked(HasChannel(d.enable, i + 1));
        for (int b = 0; b < 4; ++b)
            fullScale_[4 * i + b]->setChecked(kFullScaleCodes[b] == d.fullScale[i]);
        threshold_[i]->setText(QString::number(d.thresholdPercent[i]));
        followEnable(i);
    }
}

bool VtrCurrentSenseForm::checkThreshold(int index) {
    // The message box and the focus move below can make another box lose the focus; the flag keeps
    // that from opening a second message while this one is handled.
    if (checking_) return true;
    ThresholdBox* box = threshold_[index];
    std::string text;
    if (box->text().isEmpty()) {
        // An empty box and a value above kMaxThreshold are the two refusals; any other text, 0
        // included, passes.
        text = "Threshold value between 0 and 95% required";
    } else if (Value(box) > VtrCurrentSense::kMaxThreshold) {
        text = "Threshold value exceeds 95%\r\nPlease enter a value between 0 and 95";
    } else {
        return true;
    }
    checking_ = true;
    showMessage({kEntryError, text, MessageIcon::None});
    // A greyed box cannot take the focus: its channel's enable can.
    QWidget* target = box->isEnabled() ? static_cast<QWidget*>(box) : enable_[index];
    target->setFocus(Qt::OtherFocusReason);
    // The first two characters are selected so that typing replaces them.
    if (!box->text().isEmpty()) box->setSelection(0, 2);
    checking_ = false;
    return false;
}

bool VtrCurrentSenseForm::validateForSave() {
    // The box being typed in has not been left yet: it is checked as if it were, then no
    // threshold above 95 % is saved.
    for (int i = 0; i < kChannels; ++i)
        if (threshold_[i]->hasFocus() && !checkThreshold(i)) return false;
    // Only out-of-range boxes are rechecked here; an empty box away from the focus reads as 0 and
    // is saved as 0.
    for (int i = 0; i < kChannels; ++i)
        if (Value(threshold_[i]) > VtrCurrentSense::kMaxThreshold && !checkThreshold(i))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------

Vtr2CurrentSenseForm::Vtr2CurrentSenseForm(MainWindow& main)
    : ParameterForm(main, *FindForm("frmVtr2CurrentSense"),
                    FormTexts{QStringLiteral("Current Sense v2"), kModified, kQuestion}) {
    // Laid out top to bottom: the notes beside the common controls, the two output groups, then a
    // stretch that keeps them at the top.
    auto* root = new QVBoxLayout(body());
    root->setContentsMargins(6, 6, 6, 0);
    root->setSpacing(3);

    // Notes on the left, the common controls on the right.
    auto* top = new QHBoxLayout;
    root->addLayout(top);
    auto* notes = new QVBoxLayout;
    auto* note1 = new QLabel(
        QStringLiteral("A check mark ENABLES an Output for No-Load Current Monitoring"), this);
    note1->setObjectName(QStringLiteral("Label1"));
    auto* note6 = new QLabel(
        QStringLiteral("Load Current values are rounded to the nearest Scaled MilliAmp value"),
        this);
    note6->setObjectName(QStringLiteral("Label6"));
    notes->addWidget(note1);
    notes->addWidget(note6);
    notes->addStretch();
    top->addLayout(notes);
    top->addStretch();
    auto* common = new QGroupBox(QStringLiteral("Common Controls"), this);
    common->setObjectName(QStringLiteral("fraCommon"));
    auto* commonGrid = new QGridLayout(common);
    commonGrid->setContentsMargins(6, 0, 6, 2);
    commonGrid->setVerticalSpacing(2);
    auto* label5 = new QLabel(QStringLiteral("Set All Output Thresholds"), common);
    label5->setObjectName(QStringLiteral("Label5"));
    // Four digits wide, like the channel boxes it fills.
    outThresh_ = new ThresholdBox(4, common);
    outThresh_->setObjectName(QStringLiteral("txtOutThresh"));
    outThresh_->setMaxLength(4);
    outThresh_->setText(QStringLiteral("200"));
    label5->setBuddy(outThresh_);
    auto* setThresholds = new QPushButton(QStringLiteral("Set"), common);
    setThresholds->setObjectName(QStringLiteral("cmdOutThreshAll"));
    setThresholds->setAccessibleName(QStringLiteral("Set All Output Thresholds Set"));
    auto* label3 = new QLabel(QStringLiteral("No-Load All Outputs"), common);
    label3->setObjectName(QStringLiteral("Label3"));
    auto* setAll = new QPushButton(QStringLiteral("Set"), common);
    setAll->setObjectName(QStringLiteral("cmdOutEnableAll"));
    setAll->setAccessibleName(QStringLiteral("No-Load All Outputs Set"));
    auto* clearAll = new QPushButton(QStringLiteral("Clear"), common);
    clearAll->setObjectName(QStringLiteral("cmdOutClearAll"));
    clearAll->setAccessibleName(QStringLiteral("No-Load All Outputs Clear"));
    auto* disable = new QPushButton(QStringLiteral("Set to Disabled"), common);
    disable->setObjectName(QStringLiteral("cmdClear"));
    // One line, so that the channels get the height.
    int column = 0;
    // These go in columns 0 to 6 of a single row, in the order listed.
    for (QWidget* w : std::initializer_list<QWidget*>{label5, outThresh_, setThresholds, label3,
                                                      setAll, clearAll, disable})
        commonGrid->addWidget(w, 0, column++);
    top->addWidget(common);

    std::vector<QWidget*> order;
    for (int g = 0; g < 2; ++g) {
        auto* assembly = new QGroupBox(QStringLiteral("Output Group #%1").arg(g + 1), this);
        assembly->setObjectName(ArrayName(QStringLiteral("fraAssembly"), g));
        auto* slotGrid = new QGridLayout(assembly);
        slotGrid->setContentsMargins(2, 0, 2, 0);
        slotGrid->setSpacing(2);
        // Slot s goes to row s / 3, column s % 3, so the eight slots form rows of 3, 3 and 2.
        for (int s = 0; s < 8; ++s) {
            // Slots number 1 to 16 across both groups, and each holds channels 2·slot − 1 and
            // 2·slot: the third slot of group 2 (g = 1, s = 2) is slot 11, with channels 21 and
            // 22.
            const int slot = 8 * g + s + 1;
            auto* slotFrame = new QGroupBox(QStringLiteral("Slot %1").arg(slot), assembly);
            slotFrame->setObjectName(ArrayName(QStringLiteral("fraSlot"), slot - 1));
            auto* pair = new QHBoxLayout(slotFrame);
            pair->setContentsMargins(2, 0, 2, 0);
            pair->setSpacing(2);
            for (int n = 2 * slot - 1; n <= 2 * slot; ++n) {
                auto* frame = new QGroupBox(QStringLiteral("Channel %1 (mA)").arg(n), slotFrame);
                frame->setObjectName(ArrayName(QStringLiteral("fraChannel"), n - 1));
                // frames_ is filled here for channels 1 to 32, in channel order.
                frames_[n - 1] = frame;
                auto* frameLayout = new QVBoxLayout(frame);
                frameLayout->setContentsMargins(2, 0, 2, 0);
                // As narrow as its titles allow, so that a row of slots fits a laptop screen.
                frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                auto* inner = new QGroupBox(QStringLiteral("Output No-Load (mA)"), frame);
                inner->setObjectName(ArrayName(QStringLiteral("fraChOutEn"), n - 1));
                frameLayout->addWidget(inner);
                auto* rows = new QGridLayout(inner);
                rows->setContentsMargins(2, 0, 2, 2);
                rows->setVerticalSpacing(0);
                rows->setHorizontalSpacing(2);
                // Each colour row pairs an enable with its threshold box, and Tab goes enable then
                // box, colour by colour and channel by channel.
                for (int c = 0; c < 3; ++c) {
                    const QString name = QStringLiteral("Channel %1 %2 ")
                                             .arg(n)
                                             .arg(QString::fromLatin1(kColourNames[c]));
                    auto* enable = new QCheckBox(QString::fromLatin1(kColourCaptions[c]), inner);
                    enable->setObjectName(ArrayName(QString::fromLatin1(kEnableArrays[c]), n - 1));
                    enable->setAccessibleName(name + QStringLiteral("No-Load Enable"));
                    followMouse(enable);
                    auto* box = new ThresholdBox(4, inner);
                    box->setObjectName(ArrayName(QString::fromLatin1(kThresholdArrays[c]), n - 1));
                    box->setMaxLength(4);
                    box->setAccessibleName(name + QStringLiteral("Threshold (mA)"));
                    // The lambda captures the box pointer itself, so each box checks only itself.
                    connect(box, &ThresholdBox::left, this, [this, box] { checkThreshold(box); });
                    rows->addWidget(enable, c, 0);
                    rows->addWidget(box, c, 1);
                    enable_[c][n - 1] = enable;
                    threshold_[c][n - 1] = box;
                    order.push_back(enable);
                    order.push_back(box);
                }
                pair->addWidget(frame);
            }
            // Three slots to a row: six channels across fit a laptop screen, which then
            // scrolls only up and down.
            slotGrid->addWidget(slotFrame, s / 3, s % 3);
        }
        root->addWidget(assembly);
    }
    root->addStretch();
    // The common box is checked on leaving, just as a channel box is.
    connect(outThresh_, &ThresholdBox::left, this, [this] { checkThreshold(outThresh_); });
    connect(setThresholds, &QPushButton::clicked, this, [this] {
        // Copies the text as typed into all three colours of every channel. setText causes no
        // focus change, so no copy is checked or snapped until its box is left.
        for (auto& colour : threshold_)
            for (ThresholdBox* box : colour) box->setText(outThresh_->text());
    });
    // Set and Clear cover every channel; Set to Disabled clears only channels 1 to the run
    // options' ChMax.
    connect(setAll, &QPushButton::clicked, this, [this] { setAllEnables(kChannels, true); });
    connect(clearAll, &QPushButton::clicked, this, [this] { setAllEnables(kChannels, false); });
    connect(disable, &QPushButton::clicked, this,
            [this] { setAllEnables(state().options.ChMax, false); });
    addButtons();
    // Channel order, then the common controls, then the form's buttons.
    for (QWidget* w :
         std::initializer_list<QWidget*>{outThresh_, setThresholds, setAll, clearAll, disable})
        order.push_back(w);
    chainTabOrder(order);
}

Vtr2CurrentSenseForm::~Vtr2CurrentSenseForm() {
    // A box that loses the focus while the window is torn down checks nothing.
    for (auto& colour : threshold_)
        for (ThresholdBox* box : colour) box->blockSignals(true);
    outThresh_->blockSignals(true);
}

void Vtr2CurrentSenseForm::applyCaptions() {
    const RunOptions& o = state().options;
    // Channels 1 to 14 take their labels, blanks in front removed.
    for (int n = 1; n <= 14; ++n) {
        const QString label =
            QString::fromStdString(ChannelLabel(n, o.PhasePedLabels, o.TargetModel));
        frames_[n - 1]->setTitle(
            QStringLiteral("Channel ") +
            label.mid(label.indexOf(QRegularExpression(QStringLiteral("[^ ]")))) +
            QStringLiteral(" (mA)"));
    }
    outThresh_->setText(QStringLiteral("20"));
    fixSize();
}

void Vtr2CurrentSenseForm::setAllEnables(int channels, bool on) {
    // Covers all three colours, for channels 1 to the smaller of `channels` and kChannels; a ChMax
    // of 12 clears channels 1 to 12 in red, yellow and green.
    for (auto& colour : enable_)
        for (int n = 1; n <= std::min(channels, kChannels); ++n) colour[n - 1]->setChecked(on);
}

void Vtr2CurrentSenseForm::showModel(const Vtr2CurrentSense& m) {
    for (int c = 0; c < 3; ++c) {
        for (int n = 1; n <= kChannels; ++n) {
            enable_[c][n - 1]->setChecked(HasChannel(m.enable[c], n));
            // Values are shown as stored, without the snapping a check applies.
            threshold_[c][n - 1]->setText(QString::number(m.thresholdMa[c][n - 1]));
        }
    }
}

Vtr2CurrentSense Vtr2CurrentSenseForm::model() const {
    Vtr2CurrentSense m;
    for (int c = 0; c < 3; ++c) {
        for (int n = 1; n <= kChannels; ++n) {
            m.enable[c] = WithChannel(m.enable[c], n, enable_[c][n - 1]->isChecked());
            // An empty box gives 0; anything above 9999 is cut to 9999, a value four typed digits
            // never exceed.
            m.thresholdMa[c][n - 1] =
                static_cast<std::uint16_t>(std::min(Value(threshold_[c][n - 1]), 9999u));
        }
    }
    return m;
}

std::vector<QString> Vtr2CurrentSenseForm::showImage(const KeyImage& image) {
    showModel(DecodeVtr2CurrentSense(image));
    return {};
}

void Vtr2CurrentSenseForm::encodeControls(KeyImage& image) const {
    EncodeVtr2CurrentSense(model(), image);
}

void Vtr2CurrentSenseForm::setDefaults() {
    // The defaults are worked out from the form's current values and ChMax, not from scratch, and
    // the common threshold box goes back to its default too.
    showModel(DefaultVtr2CurrentSense(model(), state().options.ChMax));
    outThresh_->setText(QString::number(kDefaultNoLoadThresholdMa));
}

void Vtr2CurrentSenseForm::checkThreshold(ThresholdBox* box) {
    // Guarded like the Vtr check, so the message box and the refocus cannot start a nested check.
    if (checking_) return;
    checking_ = true;
    // Returns the focus to the box and, for a positive count, selects that many leading
    // characters.
    const auto back = [box](int select) {
        box->setFocus(Qt::OtherFocusReason);
        if (select > 0) box->setSelection(0, select);
    };
    // Over the maximum: the maximum replaces the text, its first four characters are selected and
    // the value is not snapped.
    if (Value(box) > kMaxNoLoadThresholdMa) {
        showMessage({kEntryError,
                     "Maximum Threshold value exceeded...\r\nMaximum value of 2200 mA has been "
                     "substituted.",
                     MessageIcon::None});
        box->setText(QString::number(kMaxNoLoadThresholdMa));
        back(4);
        checking_ = false;
        return;
    }
    // For an empty box, the message is shown and the focus returned, then the code goes on, so the
    // box is filled with the snapped value of 0.
    if (box->text().isEmpty()) {
        showMessage(
            {kEntryError, "Threshold value between 0 and 2200 mA required", MessageIcon::None});
        back(0);
    }
    // Every other value is replaced by SnapNoLoadThreshold's result for it.
    box->setText(QString::number(SnapNoLoadThreshold(Value(box))));
    checking_ = false;
}

// Never refuses a save, because checkThreshold corrects an out-of-range or empty value instead of
// rejecting it. Only a ThresholdBox that holds the focus inside this form is checked; for any
// other focus widget, qobject_cast returns null.
bool Vtr2CurrentSenseForm::validateForSave() {
    // The box being typed in has not been left yet: it is checked as if it were.
    if (auto* box = qobject_cast<ThresholdBox*>(focusWidget()))
        if (isAncestorOf(box)) checkThreshold(box);
    return true;
}

}  // namespace corvane
