// SPDX-License-Identifier: GPL-3.0-or-later
#include "wizard/ui/wizard_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/app_state.h"
#include "app/ui/help_topics.h"
#include "app/ui/icons.h"
#include "app/ui/main_window.h"
#include "app/ui/settings.h"
#include "app/version.h"
#include "params/channels.h"
#include "params/ui/fya_pair_editor.h"
#include "params/ui/list_and_grid_keys.h"
#include "params/ui/parameter_form.h"
#include "wizard/ui/res_strings.h"

namespace corvane {

namespace {

const QString kWizardName = QStringLiteral("Corvane Setup Wizard");
const QString kSettingsSection = QStringLiteral("Corvane Setup Wizard");
// Storing kShowIntro under this key makes the wizard open on page 1; an empty value makes it open
// on the introduction (see the constructor).
const QString kIntroSetting = QStringLiteral("IntroductionScreen");
const QString kShowIntro = QStringLiteral("ShowIntro");
// What "Save current settings as default" keeps: the answer to the Dont Walk question, the
// one answer that describes the user's practice rather than the image.
const QString kDontWalkSetting = QStringLiteral("DontWalkMonitored");

// One title tag per page, indexed by step 0 to 7; TitleLabel and CaptionFor index it directly, so
// a step outside that range is out of bounds.
constexpr std::array<int, kWizardPages> kTitleTags = {1000, 2000, 2007, 30003,
                                                      2041, 2009, 2020, 3000};
constexpr int kDialogWidth = 780;
constexpr int kDialogHeight = 540;

// The text arrives later, from LoadResStrings through the tag. Wrapping is on by default; the
// assembly column headers turn it off.
QLabel* TaggedLabel(QWidget* parent, const QString& name, int tag, bool wrap = true) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(wrap);
    SetTag(l, tag);
    return l;
}

// Bold, at 1.3 times the inherited point size: for example, 9 pt becomes 11.7 pt.
QLabel* TitleLabel(QWidget* parent, int step) {
    QLabel* l = TaggedLabel(parent, ArrayName(QStringLiteral("lblTitle"), step), kTitleTags[step]);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    l->setFont(f);
    return l;
}

// Major 2, minor 5 and revision 0 give "Version 2.5"; revision 3 gives "Version 2.5.3".
QString VersionText() {
    QString v = QStringLiteral("Version %1.%2").arg(kVersionMajor).arg(kVersionMinor);
    if (kVersionRevision != 0) v += QStringLiteral(".%1").arg(kVersionRevision);
    return v;
}

}  // namespace

QString WizardWindow::WizardPageTopic(int step) {
    // Steps count from 0 but topics from 1: step 3 opens "frmWizard-page4".
    return QStringLiteral("frmWizard-page%1").arg(step + 1);
}

QString WizardWindow::CaptionFor(int step) {
    // Rebuilt by showStep on every page change: the page's title text from the table, then " - "
    // and the wizard's name.
    return ResString(kTitleTags[static_cast<std::size_t>(step)], {}) + QStringLiteral(" - ") +
           kWizardName;
}

// The order matters: all pages are built first, then the starting answers are set, then strings
// are loaded once every tagged control exists, and the first step opens last.
WizardWindow::WizardWindow(MainWindow& main)
    : QDialog(&main), main_(main), state_(main.state()), family_(main.state().options.family()) {
    setObjectName(QStringLiteral("frmWizard"));
    InstallListAndGridKeys();
    // CustomizeWindowHint with only the title and close hints leaves the frame with a close button
    // and no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(kDialogWidth, kDialogHeight);

    auto* root = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("fraSteps"));
    root->addWidget(pages_, 1);
    // Slot k holds the page for step k. Slot 7 is a placeholder filled by the block below, before
    // the loop that dereferences every slot.
    step_widgets_ = {
        buildIntroduction(),
        buildDisclaimer(),
        buildUnitConfiguration(),
        buildFyaPairs(),
        buildChannelPage(4, 2040, 2041, QStringLiteral("chkUnused"), QStringLiteral("Unused")),
        buildChannelPage(5, 2002, 2009, QStringLiteral("chkPed"), QStringLiteral("Pedestrian")),
        buildChannelPage(6, 2014, 2020, QStringLiteral("chkTurn"),
                         QStringLiteral("Two section turn")),
        nullptr};
    {
        // Final page: the closing text and the option to keep the Dont Walk answer as the default.
        auto* page = new QWidget(this);
        auto* col = new QVBoxLayout(page);
        col->addWidget(TitleLabel(page, 7));
        col->addWidget(TaggedLabel(page, QStringLiteral("lblFinished"), 3001));
        col->addSpacing(20);
        chkSaveDefault_ = new QCheckBox(page);
        chkSaveDefault_->setObjectName(QStringLiteral("chkSaveDefault"));
        SetTag(chkSaveDefault_, 3100);
        col->addWidget(chkSaveDefault_);
        col->addStretch();
        step_widgets_[7] = page;
    }
    for (int k = 0; k < kWizardPages; ++k) {
        step_widgets_[k]->setObjectName(ArrayName(QStringLiteral("fraStep"), k));
        // Every page starts disabled, and showStep enables only the current one, so hidden pages
        // take no focus or keys.
        step_widgets_[k]->setEnabled(false);
        pages_->addWidget(step_widgets_[k]);
    }

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    root->addWidget(line);
    auto* row = new QHBoxLayout;
    root->addLayout(row);
    buildButtons(row);

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // F1 takes the same path as the Help button and shows the topic for the current page.
    connect(f1, &QShortcut::activated, this, [this] { cmdNav_Click(Help); });

    // Start of the wizard: nothing collected yet.
    finishEnabled_ = false;
    // CloseStep of page 2 clears this again; page 3 then adds its channels with |=.
    answers_.FyaChannels = 0;
    const KeyImage& image = state_.KeyBuffer();
    switch (family_) {
        case Family::Rpn:
            // Rpn starts with FirstChannels(18), in line with the 18 boxes that the channel pages
            // show for Rpn.
            answers_.PresentChannels = FirstChannels(18);
            break;
        case Family::Vtr:
            // chooseAssembly also checks the matching radio button and colours its row. An index
            // outside the options leaves the answers and buttons unchanged.
            chooseAssembly(PreselectAssembly(image));
            break;
        case Family::Vtr2:
            // The enabled channels are read once; going back to page 2 shows the answers given.
            answers_.PresentChannels = ReadVtr2ChannelEnable(image);
            break;
        case Family::None:
            break;
    }
    // Any stored value other than exactly "No", including no value at all, selects Yes.
    const bool dontWalk = ReadSetting(kSettingsSection, kDontWalkSetting) != QLatin1String("No");
    optDontWalk_[dontWalk ? 0 : 1]->setChecked(true);
    // A starting choice only: for Rpn, opening page 2 replaces it with the mode read from the
    // image.
    optFYA_[0]->setChecked(true);

    // Runs after every tagged control exists. Captions set before this on untagged controls
    // (channel boxes, assembly labels) are left as they are.
    LoadResStrings(this, main_.maker().name);
    // lblVersion has no tag, so LoadResStrings leaves it empty and its text is set here.
    findChild<QLabel*>(QStringLiteral("lblVersion"))->setText(VersionText());

    const bool skipIntro = ReadSetting(kSettingsSection, kIntroSetting) == kShowIntro;
    // The box is set before the toggled handler is connected, so loading the setting does not
    // write it back.
    chkSkipIntro_->setChecked(skipIntro);
    connect(chkSkipIntro_, &QCheckBox::toggled, this, [](bool on) {
        WriteSetting(kSettingsSection, kIntroSetting, on ? kShowIntro : QString());
    });
    const int first = skipIntro ? 1 : 0;
    // Skipping the introduction starts on page 1 with direction 2, the value that Next passes;
    // OpenStep does not use the direction.
    OpenStep(first, skipIntro ? 2 : 0);
    showStep(first);
}

// --- pages -----------------------------------------------------------------------------------

QWidget* WizardWindow::buildIntroduction() {
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    auto* logo = new QLabel(page);
    logo->setObjectName(QStringLiteral("picWizard"));
    logo->setPixmap(LogoPixmap(96));
    logo->setAlignment(Qt::AlignTop);
    row->addWidget(logo);
    auto* col = new QVBoxLayout;
    row->addLayout(col, 1);
    col->addWidget(TitleLabel(page, 0));
    // The product name is fixed text, not taken from the table, and is shown at twice the default
    // size.
    auto* product = new QLabel(QString::fromUtf8(kProductName), page);
    product->setObjectName(QStringLiteral("lblProduct"));
    QFont big = product->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 2);
    product->setFont(big);
    col->addWidget(product);
    auto* version = new QLabel(page);
    version->setObjectName(QStringLiteral("lblVersion"));
    col->addWidget(version);
    col->addWidget(TaggedLabel(page, QStringLiteral("lblWizardName"), 1001));
    col->addSpacing(16);
    col->addWidget(TaggedLabel(page, QStringLiteral("lblIntro"), 1003));
    col->addStretch();
    chkSkipIntro_ = new QCheckBox(page);
    chkSkipIntro_->setObjectName(QStringLiteral("chkSkipIntro"));
    SetTag(chkSkipIntro_, 1002);
    col->addWidget(chkSkipIntro_);
    return page;
}

QWidget* WizardWindow::buildDisclaimer() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->addWidget(TitleLabel(page, 1));
    // Read-only; since its tag makes it a text box, LoadResStrings fills it as plain text with CR
    // LF turned into line breaks.
    auto* text = new QTextEdit(page);
    text->setObjectName(QStringLiteral("rtfDisclaimer"));
    text->setAccessibleName(QStringLiteral("Warranty disclaimer"));
    text->setReadOnly(true);
    SetTag(text, 25000);
    col->addWidget(text, 1);
    return page;
}

QWidget* WizardWindow::buildUnitConfiguration() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->addWidget(TitleLabel(page, 2));

    // Vtr: the output assembly configurations.
    auto* vtr = new QWidget(page);
    vtr->setObjectName(QStringLiteral("fraVtrConfig"));
    {
        auto* v = new QVBoxLayout(vtr);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(TaggedLabel(vtr, QStringLiteral("lblAssemblyText"), 2006));
        auto* frame = new QGroupBox(vtr);
        frame->setObjectName(QStringLiteral("fraAssembly"));
        SetTag(frame, 2007);
        auto* grid = new QGridLayout(frame);
        grid->setVerticalSpacing(2);
        grid->setHorizontalSpacing(24);
        // Column 0 holds the radio buttons; columns 1 to 4 hold the headers, tagged 2051 to 2054.
        for (int i = 0; i < 4; ++i) {
            QLabel* head = TaggedLabel(frame, ArrayName(QStringLiteral("lblAssemblyHead"), i),
                                       2051 + i, false);
            head->setAlignment(Qt::AlignCenter);
            grid->addWidget(head, 0, 1 + i);
        }
        auto* group = new QButtonGroup(frame);
        // Option k fills grid row 1+k, and its labels are stored at k*4+i: for example, option 2's
        // third label is lblAssembly_[10].
        for (int k = 0; k < kAssemblyOptions; ++k) {
            const AssemblyOption& o = AssemblyOptions()[k];
            auto* opt = new QRadioButton(frame);
            opt->setObjectName(ArrayName(QStringLiteral("optAssembly"), k));
            QStringList shown;
            for (int i = 0; i < 4; ++i) {
                auto* l = new QLabel(
                    QString::fromLatin1(o.labels[i].data(), static_cast<int>(o.labels[i].size())),
                    frame);
                l->setObjectName(ArrayName(QStringLiteral("lblAssembly"), k * 4 + i));
                l->setAlignment(Qt::AlignCenter);
                l->setMinimumWidth(70);
                lblAssembly_[k * 4 + i] = l;
                grid->addWidget(l, 1 + k, 1 + i);
                shown << l->text();
            }
            // The button has no text of its own, so its accessible name lists the four labels of
            // its row.
            opt->setAccessibleName(QStringLiteral("Assembly configuration %1: %2")
                                       .arg(k + 1)
                                       .arg(shown.join(QStringLiteral(", "))));
            // The group is exclusive, so only one option can be checked; button ids equal option
            // indexes.
            group->addButton(opt, k);
            optAssembly_[k] = opt;
            grid->addWidget(opt, 1 + k, 0);
            // The button that loses its check also emits toggled(false); only the one turned on
            // calls chooseAssembly.
            connect(opt, &QRadioButton::toggled, this, [this, k](bool on) {
                if (on) chooseAssembly(k);
            });
        }
        // The stretch goes to the empty column 5, which keeps the assembly columns packed to the
        // left.
        grid->setColumnStretch(5, 1);
        v->addWidget(frame);
        v->addStretch();
    }
    col->addWidget(vtr);

    // Rpn: the flashing-yellow-arrow mode and pairs.
    auto* rpn = new QWidget(page);
    rpn->setObjectName(QStringLiteral("fraRpnConfig"));
    {
        auto* v = new QVBoxLayout(rpn);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(TaggedLabel(rpn, QStringLiteral("lblFYAText"), 2030));
        auto* frame = new QGroupBox(rpn);
        frame->setObjectName(QStringLiteral("fraFYAMode"));
        SetTag(frame, 30003);
        auto* fv = new QVBoxLayout(frame);
        for (int k = 0; k < 3; ++k) {
            optFYA_[k] = new QRadioButton(frame);
            optFYA_[k]->setObjectName(ArrayName(QStringLiteral("optFYA"), k));
            SetTag(optFYA_[k], 2031 + k);
            fv->addWidget(optFYA_[k]);
            // Each mode change relabels the four enable boxes, because mode 2 pairs the channels
            // differently.
            connect(optFYA_[k], &QRadioButton::toggled, this, [this] { updateFyaCaptions(); });
        }
        fv->addSpacing(8);
        fv->addWidget(TaggedLabel(frame, QStringLiteral("lblFYAEnables"), 2034));
        auto* boxes = new QHBoxLayout;
        for (int k = 0; k < 4; ++k) {
            // These boxes have no tag; their captions come from updateFyaCaptions as channel
            // pairs.
            chkFYA_[k] = new QCheckBox(frame);
            chkFYA_[k]->setObjectName(ArrayName(QStringLiteral("chkFYA"), k));
            boxes->addWidget(chkFYA_[k]);
        }
        boxes->addStretch();
        fv->addLayout(boxes);
        v->addWidget(frame);
        v->addStretch();
    }
    col->addWidget(rpn);
    // The boxes exist by now. No mode is checked yet, so the captions follow the mode-0 pairing.
    updateFyaCaptions();

    // Vtr2: the enabled channels, slot by slot.
    auto* vtr2 = new QWidget(page);
    vtr2->setObjectName(QStringLiteral("fraVtr2Config"));
    {
        auto* v = new QVBoxLayout(vtr2);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(TaggedLabel(vtr2, QStringLiteral("lblChEnableText"), 30001));
        // Two assemblies of 8 slots with 2 boxes each give 32 boxes. The index is a*16+s*2+b:
        // assembly 1, slot 3 (s=2), second box gives 21, named "Enable channel 22".
        for (int a = 0; a < 2; ++a) {
            auto* frame = new QGroupBox(vtr2);
            frame->setObjectName(ArrayName(QStringLiteral("fraOutputAssembly"), a));
            SetTag(frame, a == 0 ? 30002 : 30005);
            auto* slotRow = new QHBoxLayout(frame);
            slotRow->setSpacing(4);
            for (int s = 0; s < 8; ++s) {
                auto* slot = new QGroupBox(QStringLiteral("Slot %1").arg(s + 1), frame);
                slot->setObjectName(ArrayName(QStringLiteral("fraSlot"), a * 8 + s));
                auto* sv = new QVBoxLayout(slot);
                sv->setContentsMargins(4, 2, 4, 2);
                for (int b = 0; b < 2; ++b) {
                    const int index = a * 16 + s * 2 + b;
                    auto* box = new QCheckBox(slot);
                    box->setObjectName(ArrayName(QStringLiteral("chkChEnable"), index));
                    box->setAccessibleName(QStringLiteral("Enable channel %1").arg(index + 1));
                    chkChEnable_[index] = box;
                    followMouse(box);
                    sv->addWidget(box);
                }
                slotRow->addWidget(slot);
            }
            v->addWidget(frame);
        }
        v->addStretch();
    }
    col->addWidget(vtr2);

    // All three panels are built for every family because other code uses their members whatever
    // the family (optFYA_[0] in the constructor, for example); only the family's own panel is
    // shown.
    vtr->setVisible(family_ == Family::Vtr);
    rpn->setVisible(family_ == Family::Rpn);
    vtr2->setVisible(family_ == Family::Vtr2);
    const RunOptions& o = state_.options;
    for (int i = 0; i < kChannelBoxes; ++i) {
        QString caption = QStringLiteral("Ch %1").arg(i + 1);
        // With phase and pedestrian labels, boxes for channels 1 to 14 take the trimmed
        // ChannelLabel text; the others keep "Ch n".
        if (o.PhasePedLabels && i < 14)
            caption = QString::fromStdString(ChannelLabel(i + 1, true, o.TargetModel)).trimmed();
        chkChEnable_[i]->setText(caption);
    }
    return page;
}

QWidget* WizardWindow::buildFyaPairs() {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->addWidget(TitleLabel(page, 3));
    col->addWidget(TaggedLabel(page, QStringLiteral("lblFYAPairsText"), 30004));
    // fyaClip_ is the visible window onto the editor. placeFyaFrame moves the editor inside it,
    // using a negative x to show pairs further right.
    fyaClip_ = new QWidget(page);
    fyaClip_->setObjectName(QStringLiteral("fraFYAClip"));
    col->addWidget(fyaClip_, 1);
    FyaPairEditor::Options options;
    // All eight pairs in one row, wider than the page: the scroll bar below moves them.
    options.pairs = 8;
    options.columns = 8;
    options.listsAboveBoxes = true;
    options.opposingFollowsTrap = true;
    fyaFrame_ = new FyaPairEditor(options, fyaClip_);
    fyaFrame_->setObjectName(QStringLiteral("fraFYAPairs"));
    // At least one pair stays visible even when FyaPairCount returns 0.
    const int count = std::max(FyaPairCount(family_), 1);
    const RunOptions& o = state_.options;
    // The pairs' lists, filled once when the wizard loads.
    fyaFrame_->fillChannelLists(o.PhasePedLabels, o.TargetModel);
    for (int k = 0; k < fyaFrame_->pairCount(); ++k) {
        const FyaPairEditor::Pair& p = fyaFrame_->pair(k);
        // Like every caption of the wizard, these come from the string table.
        SetTag(p.enable, 30010);
        SetTag(p.olpFrame, 30011);
        SetTag(p.flashRate, 30012);
        SetTag(p.protectedFrame, 30013);
        SetTag(p.redYellow, 30014);
        SetTag(p.opposingFrame, 30015);
        SetTag(p.trap, 30016);
        // Pairs beyond the family's count are hidden, and adjustSize below then measures only the
        // visible ones.
        p.frame->setVisible(k < count);
    }
    fyaFrame_->adjustSize();
    HSfya_ = new QScrollBar(Qt::Horizontal, page);
    HSfya_->setObjectName(QStringLiteral("HSfya"));
    HSfya_->setAccessibleName(QStringLiteral("Scroll the arrow pairs"));
    // The value is a percentage of the overflow, not pixels; placeFyaFrame converts it.
    HSfya_->setRange(0, 100);
    HSfya_->setSingleStep(5);
    HSfya_->setPageStep(25);
    col->addWidget(HSfya_);
    connect(HSfya_, &QScrollBar::valueChanged, this, [this] { placeFyaFrame(); });
    // Tabbing to a pair out of view scrolls it in.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && fyaFrame_->isAncestorOf(now)) revealFyaControl(now);
    });
    return page;
}

QWidget* WizardWindow::buildChannelPage(int step, int textTag, int titleTag, const QString& array,
                                        const QString& role) {
    auto* page = new QWidget(this);
    auto* col = new QVBoxLayout(page);
    col->addWidget(TitleLabel(page, step));
    col->addWidget(TaggedLabel(page, ArrayName(QStringLiteral("lblStepText"), step), textTag));
    auto* frame = new QGroupBox(page);
    frame->setObjectName(ArrayName(QStringLiteral("fraChannels"), step));
    SetTag(frame, titleTag);
    auto* grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(12);
    // The step picks which member array receives the boxes; any step other than 4 or 5 fills
    // chkTurn_.
    std::array<QCheckBox*, kChannelBoxes>& boxes = boxesOf(step);
    for (int i = 0; i < kChannelBoxes; ++i) {
        auto* box = new QCheckBox(frame);
        box->setObjectName(ArrayName(array, i));
        box->setAccessibleName(QStringLiteral("%1 channel %2").arg(role).arg(i + 1));
        // Rpn shows only the first 18 boxes, the same 18 channels that Rpn starts with as present.
        box->setVisible(family_ != Family::Rpn || i < 18);
        followMouse(box);
        boxes[i] = box;
        // Eight boxes per row: box 19 sits at row 2, column 3.
        grid->addWidget(box, i / 8, i % 8);
    }
    col->addWidget(frame);
    // Only the pedestrian page asks whether Dont Walk is monitored.
    if (step == 5) {
        col->addSpacing(8);
        col->addWidget(TaggedLabel(page, QStringLiteral("lblDontWalk"), 2003));
        auto* answers = new QHBoxLayout;
        auto* group = new QButtonGroup(page);
        for (int k = 0; k < 2; ++k) {
            optDontWalk_[k] = new QRadioButton(page);
            optDontWalk_[k]->setObjectName(ArrayName(QStringLiteral("optDontWalk"), k));
            optDontWalk_[k]->setAccessibleName(k == 0 ? QStringLiteral("Dont Walk monitored: Yes")
                                                      : QStringLiteral("Dont Walk monitored: No"));
            SetTag(optDontWalk_[k], 2004 + k);
            group->addButton(optDontWalk_[k], k);
            answers->addWidget(optDontWalk_[k]);
        }
        answers->addStretch();
        col->addLayout(answers);
        col->addWidget(TaggedLabel(page, QStringLiteral("lblDontWalkNote"), 2008));
    }
    col->addStretch();
    return page;
}

void WizardWindow::buildButtons(QBoxLayout* row) {
    // Button k is handled by cmdNav_Click(k), so this order must match the Help, Cancel, Back,
    // Next and Finish values.
    static constexpr const char* kNames[5] = {"Help", "Cancel", "Back", "Next", "Finish"};
    for (int k = 0; k < 5; ++k) {
        auto* b = new QPushButton(this);
        b->setObjectName(ArrayName(QStringLiteral("cmdNav"), k));
        b->setAccessibleName(QString::fromLatin1(kNames[k]));
        // Off, so focusing a button does not make it the default; showStep chooses the default
        // itself.
        b->setAutoDefault(false);
        SetTag(b, 100 + k);
        cmdNav_[k] = b;
        connect(b, &QPushButton::clicked, this, [this, k] { cmdNav_Click(k); });
        row->addWidget(b);
        // The stretch after Help pushes the other four buttons to the right.
        if (k == Help) row->addStretch();
    }
}

// --- behaviour -------------------------------------------------------------------------------

std::array<QCheckBox*, WizardWindow::kChannelBoxes>& WizardWindow::boxesOf(int step) {
    return step == 4 ? chkUnused_ : step == 5 ? chkPed_ : chkTurn_;
}

ChannelSet WizardWindow::checkedChannels(int step) {
    ChannelSet set = 0;
    const auto& boxes = boxesOf(step);
    // Box i stands for channel i+1, because channel numbers count from 1.
    for (int i = 0; i < kChannelBoxes; ++i) set = WithChannel(set, i + 1, boxes[i]->isChecked());
    return set;
}

QString WizardWindow::label(int channel) const {
    const RunOptions& o = state_.options;
    return QString::fromStdString(ChannelLabel(channel, o.PhasePedLabels, o.TargetModel));
}

void WizardWindow::followMouse(QAbstractButton* box) {
    // Mouse tracking makes MouseMove events arrive even when no button is pressed.
    box->setMouseTracking(true);
    box->installEventFilter(this);
}

bool WizardWindow::eventFilter(QObject* watched, QEvent* event) {
    // Hovering an enabled box gives it focus, but only while the wizard is the active window. The
    // event is then passed on to the base class.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        auto* box = qobject_cast<QAbstractButton*>(watched);
        if (box && box->isEnabled() && isActiveWindow()) box->setFocus(Qt::MouseFocusReason);
    }
    return QDialog::eventFilter(watched, event);
}

void WizardWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Runs on every resize, including the first show, so the pair editor is placed against the
    // clip's real width.
    placeFyaFrame();
}

void WizardWindow::chooseAssembly(int option) {
    if (option < 0 || option >= kAssemblyOptions) return;
    const AssemblyOption& o = AssemblyOptions()[option];
    answers_.AssemblyConfig = o.config;
    answers_.PresentChannels = FirstChannels(o.channels);
    // setChecked emits toggled, which calls chooseAssembly(option) again. That second call finds
    // the button already checked and stops, so there is no loop.
    if (!optAssembly_[option]->isChecked()) optAssembly_[option]->setChecked(true);
    for (int k = 0; k < kAssemblyOptions; ++k) {
        // The chosen row's four labels turn red; an empty style sheet resets the other rows.
        const QString colour = k == option ? QStringLiteral("color: red;") : QString();
        for (int i = 0; i < 4; ++i) lblAssembly_[k * 4 + i]->setStyleSheet(colour);
    }
}

void WizardWindow::updateFyaCaptions() {
    // Only mode 2 changes the pairing; modes 0 and 1 both use the mode-0 channels.
    const int option = optFYA_[2] && optFYA_[2]->isChecked() ? 2 : 0;
    for (int k = 0; k < 4; ++k) {
        // Guards the calls made while page 2 is being built, since the mode buttons exist before
        // the boxes do.
        if (!chkFYA_[k]) return;
        const std::array<int, 2> ch = RpnFyaPairChannels(option, k);
        const QString pair = QStringLiteral("%1-%2").arg(ch[0]).arg(ch[1]);
        chkFYA_[k]->setText(pair);
        // A screen reader says which channels the box joins, as the caption shows them.
        chkFYA_[k]->setAccessibleName(QStringLiteral("FYA channel enable ") + pair);
    }
}

void WizardWindow::placeFyaFrame() {
    if (!fyaClip_ || !fyaFrame_ || !HSfya_) return;
    fyaFrame_->adjustSize();
    const int room = fyaClip_->width() - fyaFrame_->width();
    // When the editor is wider than the clip, room is negative. Clip 700 and editor 1100 give room
    // −400, and value 50 gives left −200. Otherwise the editor sits at x 0.
    const int left = room < 0 ? room * HSfya_->value() / 100 : 0;
    fyaFrame_->move(left, 0);
}

void WizardWindow::revealFyaControl(QWidget* control) {
    QWidget* pair = control;
    while (pair && pair->parentWidget() != fyaFrame_) pair = pair->parentWidget();
    const int room = fyaFrame_->width() - fyaClip_->width();
    if (!pair || room <= 0) return;
    // shownFrom is the editor's x coordinate at the clip's left edge.
    const int shownFrom = -fyaFrame_->x();
    int value = HSfya_->value();
    if (pair->x() < shownFrom) {
        // Brings the pair's left edge to the clip's left edge: room 400 and pair x 200 give value
        // 50.
        value = pair->x() * 100 / room;
    } else if (pair->x() + pair->width() > shownFrom + fyaClip_->width()) {
        // Rounded up so the right edge comes fully into view. Pair x 600, width 200, clip 700 and
        // room 400 give (10000+399)/400 = 25, so left is −100 and the view covers 100 to 800.
        value = ((pair->x() + pair->width() - fyaClip_->width()) * 100 + room - 1) / room;
    }
    HSfya_->setValue(std::clamp(value, 0, 100));
}

void WizardWindow::OpenStep(int nStep, int /*nDirection*/) {
    const KeyImage& image = state_.KeyBuffer();
    switch (nStep) {
        case 2:
            if (family_ == Family::Rpn) {
                const RpnFyaAnswer a = ReadRpnFyaAnswer(image);
                // The option read from the image indexes optFYA_ directly, so it must be 0, 1 or
                // 2.
                optFYA_[a.option]->setChecked(true);
                for (int k = 0; k < 4; ++k) chkFYA_[k]->setChecked(a.pairs[k]);
                updateFyaCaptions();
            } else if (family_ == Family::Vtr2) {
                // Reloaded from the answers that CloseStep keeps, so coming back to page 2 shows
                // the last choices.
                for (int i = 0; i < kChannelBoxes; ++i)
                    chkChEnable_[i]->setChecked(HasChannel(answers_.PresentChannels, i + 1));
            }
            break;
        case 3: {
            // Loaded from the image each time page 3 opens; the scroll bar goes back to the first
            // pair.
            fyaFrame_->showPairs(ReadFyaAnswer(image, family_), FyaPairCount(family_));
            HSfya_->setValue(0);
            placeFyaFrame();
            break;
        }
        case 4:
        case 5:
        case 6: {
            // Boxes outside the candidates are disabled and unchecked, so a tick from an earlier
            // visit is dropped when the earlier pages change the candidates. Captions are
            // refreshed on every opening.
            const ChannelSet allowed = RoleCandidates(family_, nStep, answers_);
            auto& boxes = boxesOf(nStep);
            for (int i = 0; i < kChannelBoxes; ++i) {
                QCheckBox* box = boxes[i];
                box->setText(label(i + 1));
                const bool on = HasChannel(allowed, i + 1);
                box->setEnabled(on);
                if (!on) box->setChecked(false);
            }
            break;
        }
        default:
            break;
    }
}

// Runs in both directions, so Back also stores what the page holds.
void WizardWindow::CloseStep(int nStep, int /*nDirection*/) {
    switch (nStep) {
        case 2: {
            // Cleared on each exit from page 2. For Rpn it then holds what WriteRpnFyaAnswer
            // returns, and page 3 adds its channels with |=.
            answers_.FyaChannels = 0;
            if (family_ == Family::Rpn) {
                RpnFyaAnswer a;
                for (int k = 0; k < 3; ++k) {
                    // The last checked mode wins; if none is checked, a.option keeps its default
                    // value.
                    if (optFYA_[k]->isChecked()) a.option = k;
                }
                for (int k = 0; k < 4; ++k) a.pairs[k] = chkFYA_[k]->isChecked();
                // Copied, changed and written back to the shared buffer. This is the image that
                // the Cancel path keeps.
                KeyImage image = state_.KeyBuffer();
                answers_.FyaChannels = WriteRpnFyaAnswer(image, a);
                answers_.RpnFyaOption = a.option;
                state_.setKeyBuffer(image);
            } else if (family_ == Family::Vtr2) {
                ChannelSet present = 0;
                for (int i = 0; i < kChannelBoxes; ++i)
                    present = WithChannel(present, i + 1, chkChEnable_[i]->isChecked());
                answers_.PresentChannels = present;
                // Every channel not ticked counts as unused, including bits beyond the 32 boxes.
                answers_.UnusedChannels = ~present;
            }
            break;
        }
        case 3: {
            // Starts from the assignments already in the image, then takes the editor's values for
            // the family's pair count.
            FyaAssignments a = ReadFyaAnswer(state_.KeyBuffer(), family_);
            fyaFrame_->readPairs(a, FyaPairCount(family_));
            KeyImage image = state_.KeyBuffer();
            answers_.FyaChannels |= WriteFyaAnswer(image, family_, a);
            state_.setKeyBuffer(image);
            break;
        }
        case 4:
            answers_.UnusedChannels = checkedChannels(4);
            break;
        case 5:
            answers_.PedChannels = checkedChannels(5);
            break;
        case 6:
            answers_.TurnGYChannels = checkedChannels(6);
            break;
        default:
            break;
    }
}

void WizardWindow::showStep(int step) {
    // On the first call the old and new pages can be the same; the check below keeps that page
    // enabled.
    QWidget* old = step_widgets_[step_];
    step_ = step;
    QWidget* now = step_widgets_[step];
    now->setEnabled(true);
    pages_->setCurrentWidget(now);
    if (old != now) old->setEnabled(false);
    setWindowTitle(CaptionFor(step));
    // Finish is enabled only on the last page; Back is disabled on the first page and Next on the
    // last.
    finishEnabled_ = step == kWizardLastPage;
    cmdNav_[Back]->setEnabled(step != kWizardFirstPage);
    cmdNav_[Next]->setEnabled(step != kWizardLastPage);
    cmdNav_[Finish]->setEnabled(finishEnabled_);
    // Enter presses the button that moves on.
    cmdNav_[Next]->setDefault(!finishEnabled_);
    cmdNav_[Finish]->setDefault(finishEnabled_);
    // Placed again because the clip may get its final size only once page 3 is shown.
    if (step == 3) placeFyaFrame();
}

void WizardWindow::moveTo(int direction) {
    // WizardTargetPage may skip pages that do not apply to the family. If it returns the same
    // page, nothing happens.
    const int target = WizardTargetPage(family_, step_, direction);
    if (target == step_) return;
    // The old page closes before the new one opens, so its answers are in answers_ when
    // RoleCandidates runs.
    CloseStep(step_, direction);
    OpenStep(target, direction);
    showStep(target);
}

void WizardWindow::cmdNav_Click(int index) {
    switch (index) {
        case Help:
            ShowHelpTopic(main_, WizardPageTopic(step_));
            break;
        case Cancel:
            reject();
            break;
        case Back:
            // Direction 1 means back and 2 means forward, as WizardTargetPage expects.
            if (step_ != kWizardFirstPage) moveTo(1);
            break;
        case Next:
            if (step_ != kWizardLastPage) moveTo(2);
            break;
        case Finish:
            if (finishEnabled_) finish();
            break;
        default:
            break;
    }
}

void WizardWindow::finish() {
    // The image is built on a copy of the buffer; the caller reads it through builtImage and
    // installs it.
    answers_.DontWalkMonitored = optDontWalk_[0]->isChecked();
    built_ = state_.KeyBuffer();
    CreateBuffer(built_, family_, answers_);
    // Only the Dont Walk answer is kept as a default.
    if (chkSaveDefault_->isChecked()) {
        WriteSetting(kSettingsSection, kDontWalkSetting,
                     answers_.DontWalkMonitored ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
    // Makes exec return Accepted, which the caller checks before reading the built image.
    accept();
}

}  // namespace corvane
