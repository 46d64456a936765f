// SPDX-License-Identifier: GPL-3.0-or-later
// The setup wizard: pages, navigation, channel boxes, the arrow pages, Finish with the closing
// dialog, Cancel, and Wizards > Parameter Setup.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>

#include "app/ui/help_window.h"
#include "app/ui/main_window.h"
#include "keyimage/defaults.h"
#include "params/channels.h"
#include "params/ui/parameter_forms.h"
#include "ui_test_support.h"
#include "wizard/string_table.h"
#include "wizard/ui/confirm_dialog.h"
#include "wizard/ui/res_strings.h"
#include "wizard/ui/wizard_commands.h"
#include "wizard/ui/wizard_window.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Looks a control up by object name under root. A miss logs the name before the null is returned,
// so the test log shows which control was absent.
template <class T>
T* Find(QWidget* root, const QString& name) {
    T* w = root->findChild<T*>(name);
    if (!w) qWarning("no control %s", qPrintable(name));
    return w;
}

// Object name of one element of a control array, e.g. Arr("cmdNav", 3) gives "cmdNav(3)".
QString Arr(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(index);
}

// Navigation button k; captionsAndButtonTexts shows 0 to 4 as Help, Cancel, Back, Next and Finish.
QPushButton* Nav(QWidget* wizard, int k) {
    return Find<QPushButton>(wizard, Arr("cmdNav", k));
}

void Next(WizardWindow& w) {
    QTest::mouseClick(Nav(&w, WizardWindow::Next), Qt::LeftButton);
}
// Clicks an option button on its circle, where a click always lands.
void Choose(QWidget* wizard, const QString& name) {
    auto* option = Find<QRadioButton>(wizard, name);
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
}

void Back(WizardWindow& w) {
    QTest::mouseClick(Nav(&w, WizardWindow::Back), Qt::LeftButton);
}
// Clicks Next until the wizard is at or past step. A family that skips pages can overshoot: Vtr2
// goes from 3 straight to 5 for GoTo(w, 4). A target behind the current page clicks nothing, and
// the guard of 10 ends the loop if Next stops moving the wizard.
void GoTo(WizardWindow& w, int step) {
    for (int guard = 0; guard < 10 && w.currentStep() < step; ++guard) Next(w);
}

// Collects the channels whose box in the named array is enabled. Box i stands for channel i + 1,
// so the set covers channels 1 to 32.
ChannelSet Enabled(WizardWindow& w, const char* array) {
    ChannelSet set = 0;
    for (int i = 0; i < 32; ++i) {
        auto* box = Find<QCheckBox>(&w, Arr(array, i));
        set = WithChannel(set, i + 1, box->isEnabled());
    }
    return set;
}

// Calls act on the next modal window of that object name once it shows.
void OnModal(const QString& name, std::function<void(QWidget*)> act) {
    // Owned by the application, so a dialog that never shows leaves nothing behind.
    auto* timer = new QTimer(qApp);
    // Polls every 10 ms because a modal's own event loop keeps the caller waiting until it closes,
    // so the action has to be armed before the modal opens.
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // Skips ticks until a visible modal of that name is on top; any other modal is waited
        // past.
        if (!modal || !modal->isVisible() || modal->objectName() != name) return;
        // Stops and releases the timer before act runs, so an act that opens a nested modal loop
        // cannot be entered again by later ticks.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

}  // namespace

class WizardTest : public QObject {
    Q_OBJECT
  private slots:
    // Each test function gets its own IsolatedSettings, so wizard settings written in one test
    // never reach another.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void nextAndBackSkipThePagesOfTheFamily_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<QList<int>>("pages");
        // Forward page sequences: Vtr2 never shows page 4 and Rpn never shows page 3.
        QTest::newRow("vtr") << 40 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("vtr2") << 50 << QList<int>{0, 1, 2, 3, 5, 6, 7};
        QTest::newRow("rpn") << 8 << QList<int>{0, 1, 2, 4, 5, 6, 7};
    }
    void nextAndBackSkipThePagesOfTheFamily() {
        QFETCH(int, model);
        QFETCH(QList<int>, pages);
        Shell shell(model);
        WizardWindow w(*shell.window);
        w.show();
        QList<int> seen{w.currentStep()};
        // Nine rounds go past the eight pages; once Next is greyed on page 7, the extra rounds
        // only check the buttons again.
        for (int i = 0; i < 9; ++i) {
            if (Nav(&w, WizardWindow::Next)->isEnabled()) {
                Next(w);
                seen << w.currentStep();
            }
            // Finish only on the last page; Back everywhere but the first.
            QCOMPARE(Nav(&w, WizardWindow::Finish)->isEnabled(), w.currentStep() == 7);
            QCOMPARE(Nav(&w, WizardWindow::Back)->isEnabled(), w.currentStep() != 0);
            QCOMPARE(Nav(&w, WizardWindow::Next)->isEnabled(), w.currentStep() != 7);
            // The current page's frame is both visible and enabled.
            QVERIFY(Find<QWidget>(&w, Arr("fraStep", w.currentStep()))->isVisible());
            QVERIFY(Find<QWidget>(&w, Arr("fraStep", w.currentStep()))->isEnabled());
        }
        QCOMPARE(seen, pages);
        QList<int> back{w.currentStep()};
        while (Nav(&w, WizardWindow::Back)->isEnabled()) {
            Back(w);
            back << w.currentStep();
        }
        // Walking back must retrace the same pages, so the reversed list equals the forward one.
        std::reverse(back.begin(), back.end());
        QCOMPARE(back, pages);
    }

    void captionsAndButtonTexts() {
        Shell shell(40);
        WizardWindow w(*shell.window);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Introduction - Corvane Setup Wizard"));
        const QStringList texts{"Help", "Cancel", "< &Back", "&Next >", "&Finish"};
        for (int k = 0; k < 5; ++k) QCOMPARE(Nav(&w, k)->text(), texts[k]);
        const QStringList titles{"Introduction",
                                 "Warranty Disclaimer",
                                 "Unit Configuration",
                                 "Flashing Yellow Arrow",
                                 "Unused Channels",
                                 "Pedestrian Channels",
                                 "Two Section (G and Y) Turn Channels",
                                 "Finished!"};
        // Vtr shows all eight pages, so stepping forward one page at a time reaches each step and
        // its title.
        for (int step = 0; step < 8; ++step) {
            GoTo(w, step);
            QCOMPARE(w.windowTitle(), titles[step] + QStringLiteral(" - Corvane Setup Wizard"));
        }
        // GoTo only moves forward, so this leaves the wizard on the last page; the controls below
        // exist on every page and are read from there.
        GoTo(w, 0);
        QCOMPARE(Find<QLabel>(&w, "lblVersion")->text(), QStringLiteral("Version 1.0"));
        QCOMPARE(Find<QLabel>(&w, "lblIntro")->text(),
                 ShownText(QString::fromStdString(GetResString(1003))));
        QCOMPARE(Find<QCheckBox>(&w, "chkSkipIntro")->text(),
                 QStringLiteral("&Skip this screen in the future."));
        // The disclaimer names the maker the About box names.
        const QString disclaimer = Find<QTextEdit>(&w, "rtfDisclaimer")->toPlainText();
        QVERIFY(disclaimer.startsWith(QStringLiteral("Warranty Disclaimer:\n\n")));
        // The maker's name is put into the disclaimer text.
        QVERIFY(disclaimer.contains(QString::fromStdString(shell.window->maker().name)));
        QVERIFY(Find<QTextEdit>(&w, "rtfDisclaimer")->isReadOnly());
        QCOMPARE(Find<QLabel>(&w, Arr("lblStepText", 6))->text(),
                 QStringLiteral("Select Left and Right Turn channels with only Green and Yellow "
                                "Arrows:\n(No Red Arrow signal)"));
    }

    void introductionSettingDecidesTheFirstPage() {
        Shell shell(40);
        {
            WizardWindow w(*shell.window);
            QCOMPARE(w.currentStep(), 0);
            // Checking the box writes the setting at once, with no page change or Finish.
            Find<QCheckBox>(&w, "chkSkipIntro")->setChecked(true);
            QCOMPARE(settings_->value("Corvane Setup Wizard/IntroductionScreen"),
                     QStringLiteral("ShowIntro"));
        }
        {
            WizardWindow w(*shell.window);
            w.show();
            // With the setting stored, the wizard opens on page 1 with the box checked, and Back
            // still reaches the introduction.
            QCOMPARE(w.currentStep(), 1);
            QVERIFY(Find<QCheckBox>(&w, "chkSkipIntro")->isChecked());
            Back(w);
            QCOMPARE(w.currentStep(), 0);
            Find<QCheckBox>(&w, "chkSkipIntro")->setChecked(false);
            // Unchecking stores an empty value, so the next wizard opens on page 0 again.
            QCOMPARE(settings_->value("Corvane Setup Wizard/IntroductionScreen"), QString());
        }
        WizardWindow w(*shell.window);
        QCOMPARE(w.currentStep(), 0);
    }

    void vtrAssemblyPreselectionAndChoice() {
        Shell shell(40);
        KeyImage image = shell.state.KeyBuffer();
        // Bytes 172 to 175 of this image make the wizard preselect assembly option 9 with the
        // present channels FirstChannels(26).
        image[172] = 6;
        image[173] = 6;
        image[174] = 14;
        image[175] = 0;
        shell.state.setKeyBuffer(image);
        WizardWindow w(*shell.window);
        w.show();
        QVERIFY(Find<QRadioButton>(&w, Arr("optAssembly", 9))->isChecked());
        QCOMPARE(w.answers().PresentChannels, FirstChannels(26));
        // An option counts as marked when all four of its labels, lblAssembly(option * 4) to
        // lblAssembly(option * 4 + 3), have red in their style sheet.
        auto red = [&](int option) {
            for (int i = 0; i < 4; ++i) {
                if (!Find<QLabel>(&w, Arr("lblAssembly", option * 4 + i))
                         ->styleSheet()
                         .contains(QStringLiteral("red")))
                    return false;
            }
            return true;
        };
        QVERIFY(red(9));
        QVERIFY(!red(0));
        GoTo(w, 2);
        // Choosing another option moves the red marking and resets the present channels at once.
        Choose(&w, Arr("optAssembly", 5));
        QVERIFY(red(5));
        QVERIFY(!red(9));
        QCOMPARE(w.answers().PresentChannels, FirstChannels(12));
        QCOMPARE(Find<QLabel>(&w, Arr("lblAssembly", 1))->text(), QStringLiteral("--"));
        QVERIFY(Find<QWidget>(&w, "fraVtrConfig")->isVisible());
        QVERIFY(!Find<QWidget>(&w, "fraRpnConfig")->isVisible());
        QVERIFY(!Find<QWidget>(&w, "fraVtr2Config")->isVisible());
        GoTo(w, 4);
        // The Unused page enables exactly the present channels of the chosen option.
        QCOMPARE(Enabled(w, "chkUnused"), FirstChannels(12));
    }

    void arrowChannelsTakeNoOtherRole() {
        Shell shell(40);
        WizardWindow w(*shell.window);
        w.show();
        GoTo(w, 3);
        // The arrow scroll bar shows on page 3 and starts at the left.
        auto* hs = Find<QScrollBar>(&w, "HSfya");
        QVERIFY(hs->isVisible());
        QCOMPARE(hs->value(), 0);
        // Pair 1 as the default image has it: OLP 9, protected 1, opposing 2.
        QCOMPARE(Find<QComboBox>(&w, Arr("cmbOLPchannel", 0))->currentText(),
                 QStringLiteral("CH 9"));
        QCOMPARE(Find<QComboBox>(&w, Arr("cmbGAchannel", 0))->currentText(),
                 QStringLiteral("CH 1"));
        QVERIFY(!Find<QComboBox>(&w, Arr("cmbOppThruchannel", 0))->isEnabled());
        // Trapping on pair 1 enables its opposing-through list.
        Find<QCheckBox>(&w, Arr("chkTrapEnable", 0))->setChecked(true);
        QVERIFY(Find<QComboBox>(&w, Arr("cmbOppThruchannel", 0))->isEnabled());
        QVERIFY(!Find<QWidget>(&w, Arr("fraFYA", 6))->isVisibleTo(&w));  // Vtr has 6 pairs
        Find<QCheckBox>(&w, Arr("chkFYAEnable", 0))->setChecked(true);
        // The scroll bar moves the pairs across the page.
        auto* pairs = Find<QWidget>(&w, "fraFYAPairs");
        QCOMPARE(pairs->x(), 0);
        // Scrolled to 100, the pairs' strip shifts left until its right edge meets the clip
        // frame's right edge.
        hs->setValue(100);
        QVERIFY(pairs->x() < 0);
        QCOMPARE(pairs->x() + pairs->width(), Find<QWidget>(&w, "fraFYAClip")->width());
        // Leaving page 3 writes the arrow pairs into the key image, giving bytes 284 and 296 the
        // values checked below, and the scroll bar goes away with the page.
        Next(w);
        QCOMPARE(shell.state.KeyBuffer()[284], 8 | 0x20);
        QCOMPARE(shell.state.KeyBuffer()[296], 2 | 0x40);
        QVERIFY(!hs->isVisible());
        // Channels 1 and 9, pair 1's protected and OLP channels, cannot be marked unused, while
        // the opposing channel 2 can.
        const ChannelSet allowed = Enabled(w, "chkUnused");
        QVERIFY(!HasChannel(allowed, 1));
        QVERIFY(!HasChannel(allowed, 9));
        QVERIFY(HasChannel(allowed, 2));
        // A box checked earlier is cleared once its channel may no longer take the role.
        Find<QCheckBox>(&w, Arr("chkUnused", 2))->setChecked(true);
        Next(w);
        QVERIFY(!Find<QCheckBox>(&w, Arr("chkPed", 2))->isEnabled());
        // Channel 4 is first marked pedestrian and then marked unused on the previous page; coming
        // back finds its pedestrian box both greyed and cleared.
        Find<QCheckBox>(&w, Arr("chkPed", 3))->setChecked(true);
        Back(w);
        Find<QCheckBox>(&w, Arr("chkUnused", 3))->setChecked(true);
        Next(w);
        QVERIFY(!Find<QCheckBox>(&w, Arr("chkPed", 3))->isEnabled());
        QVERIFY(!Find<QCheckBox>(&w, Arr("chkPed", 3))->isChecked());
        Next(w);
        // The turn page excludes channel 4 (unused) and channel 9 (arrow OLP) and keeps channel 5.
        QVERIFY(!HasChannel(Enabled(w, "chkTurn"), 4));
        QVERIFY(!HasChannel(Enabled(w, "chkTurn"), 9));
        QVERIFY(HasChannel(Enabled(w, "chkTurn"), 5));
    }

    void rpnPageTwoWritesTheArrowByte() {
        Shell shell(8);
        WizardWindow w(*shell.window);
        w.show();
        // Rpn shows its own configuration frame on page 2.
        GoTo(w, 2);
        QVERIFY(Find<QWidget>(&w, "fraRpnConfig")->isVisible());
        QCOMPARE(Find<QCheckBox>(&w, Arr("chkFYA", 0))->text(), QStringLiteral("1-9"));
        // Arrow option 2 renames the enable boxes, e.g. box 0 from 1-9 to 1-13, and their
        // accessible names follow.
        Choose(&w, Arr("optFYA", 2));
        QVERIFY(Find<QRadioButton>(&w, Arr("optFYA", 2))->isChecked());
        QCOMPARE(Find<QCheckBox>(&w, Arr("chkFYA", 0))->text(), QStringLiteral("1-13"));
        QCOMPARE(Find<QCheckBox>(&w, Arr("chkFYA", 3))->text(), QStringLiteral("7-16"));
        QCOMPARE(Find<QCheckBox>(&w, Arr("chkFYA", 3))->accessibleName(),
                 QStringLiteral("FYA channel enable 7-16"));
        Find<QCheckBox>(&w, Arr("chkFYA", 0))->setChecked(true);
        // Rpn skips page 3, so Next from 2 goes to 4 and writes byte 122 from the page-2 choices,
        // 0x91 here.
        Next(w);
        QCOMPARE(w.currentStep(), 4);
        QCOMPARE(shell.state.KeyBuffer()[122], 0x91);
        // Mode H: the arrow channels 13 to 16 may still be unused or pedestrian.
        ChannelSet allowed = Enabled(w, "chkUnused");
        QVERIFY(!HasChannel(allowed, 1));
        QVERIFY(HasChannel(allowed, 13));
        QVERIFY(!HasChannel(allowed, 19));
        // Box 18 (channel 19) is hidden on this page, while box 17 is shown.
        QVERIFY(!Find<QCheckBox>(&w, Arr("chkUnused", 18))->isVisibleTo(&w));
        QVERIFY(Find<QCheckBox>(&w, Arr("chkUnused", 17))->isVisibleTo(&w));
        Next(w);
        QVERIFY(HasChannel(Enabled(w, "chkPed"), 13));
        Next(w);
        QVERIFY(!HasChannel(Enabled(w, "chkTurn"), 13));
        // Back on page 2 the byte is read again.
        GoTo(w, 2);
        for (int guard = 0; guard < 5 && w.currentStep() > 2; ++guard) Back(w);
        QVERIFY(Find<QRadioButton>(&w, Arr("optFYA", 2))->isChecked());
        QVERIFY(Find<QCheckBox>(&w, Arr("chkFYA", 0))->isChecked());
        // Option 1 writes 0x81 instead, and channel 9 drops out of the unused choices.
        Choose(&w, Arr("optFYA", 1));
        Next(w);
        QCOMPARE(shell.state.KeyBuffer()[122], 0x81);
        QVERIFY(!HasChannel(Enabled(w, "chkUnused"), 9));
    }

    void vtr2PageTwoSetsThePresentChannels() {
        Shell shell(50);
        WizardWindow w(*shell.window);
        w.show();
        GoTo(w, 2);
        QVERIFY(Find<QWidget>(&w, "fraVtr2Config")->isVisible());
        // The 32 enable boxes are captioned Ch 1 to Ch 32, and the first 28 start checked.
        for (int i = 0; i < 32; ++i) {
            auto* box = Find<QCheckBox>(&w, Arr("chkChEnable", i));
            QCOMPARE(box->text(), QStringLiteral("Ch %1").arg(i + 1));
            QCOMPARE(box->isChecked(), i < 28);
        }
        Find<QCheckBox>(&w, Arr("chkChEnable", 4))->setChecked(false);
        Next(w);
        QCOMPARE(w.currentStep(), 3);
        // Pair index 7 is shown on Vtr2.
        QVERIFY(Find<QWidget>(&w, Arr("fraFYA", 7))->isVisibleTo(&w));
        Find<QComboBox>(&w, Arr("cmbOLPchannel", 7))->setCurrentIndex(31);
        Find<QCheckBox>(&w, Arr("chkFYAEnable", 7))->setChecked(true);
        // Vtr2 skips page 4, so Next from 3 reaches 5; pair 8's OLP choice 31, with its arrow
        // enabled, is stored at byte 506 as 31 | 0x20.
        Next(w);
        QCOMPARE(w.currentStep(), 5);
        QCOMPARE(shell.state.KeyBuffer()[506], 31 | 0x20);
        const ChannelSet allowed = Enabled(w, "chkPed");
        QVERIFY(!HasChannel(allowed, 5));   // not enabled
        QVERIFY(!HasChannel(allowed, 29));  // not enabled
        QVERIFY(!HasChannel(allowed, 20));  // pair 8's protected channel
        QVERIFY(HasChannel(allowed, 6));
        // Back from 5 also skips page 4 and lands on 3.
        Back(w);
        QCOMPARE(w.currentStep(), 3);
        Back(w);
        // The answers given stay.
        QVERIFY(!Find<QCheckBox>(&w, Arr("chkChEnable", 4))->isChecked());
        QVERIFY(Find<QCheckBox>(&w, Arr("chkChEnable", 5))->isChecked());
    }

    void vtr2PhasePedCaptions() {
        // Model 51 with phase and pedestrian labels on; the captions are set when the wizard is
        // built, without showing it.
        Shell shell(51);
        shell.state.options.PhasePedLabels = true;
        WizardWindow w(*shell.window);
        QCOMPARE(Find<QCheckBox>(&w, Arr("chkChEnable", 4))->text(), QStringLiteral("2P"));
        QCOMPARE(Find<QCheckBox>(&w, Arr("chkChEnable", 12))->text(), QStringLiteral("olA"));
        // A channel without such a label keeps the plain Ch caption.
        QCOMPARE(Find<QCheckBox>(&w, Arr("chkChEnable", 14))->text(), QStringLiteral("Ch 15"));
        // Channel list entries carry the same label after CH and a blank.
        QCOMPARE(Find<QComboBox>(&w, Arr("cmbGAchannel", 0))->itemText(5),
                 QStringLiteral("CH  2P"));
    }

    void windowFitsAndNamesAreUnique_data() {
        QTest::addColumn<int>("model");
        QTest::newRow("vtr") << 40;
        QTest::newRow("vtr2") << 50;
        QTest::newRow("rpn") << 8;
    }
    void windowFitsAndNamesAreUnique() {
        QFETCH(int, model);
        Shell shell(model);
        WizardWindow w(*shell.window);
        w.show();
        // The frame must fit a 1366 by 768 screen with 40 pixels spare in height.
        QVERIFY(w.frameGeometry().width() <= 1366);
        QVERIFY(w.frameGeometry().height() <= 768 - 40);
        QSet<QString> names;
        // Every named button, list, text box or scroll bar needs a name that tells it apart: its
        // accessible name, or else its text, nonempty and unique in the window.
        for (QWidget* c : w.findChildren<QWidget*>()) {
            const bool input = qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) ||
                               qobject_cast<QTextEdit*>(c) || qobject_cast<QScrollBar*>(c);
            if (!input || c->objectName().isEmpty()) continue;
            const QString name = c->accessibleName().isEmpty() ? c->property("text").toString()
                                                               : c->accessibleName();
            QVERIFY2(!name.isEmpty(), qPrintable(c->objectName()));
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
        }
        // Every page's contents fit the page.
        for (int step = 0; step < 8; ++step) {
            GoTo(w, step);
            // Reads the page actually shown, which may lie past step for a family that skips
            // pages.
            QWidget* page = Find<QWidget>(&w, Arr("fraStep", w.currentStep()));
            QVERIFY2(page->minimumSizeHint().height() <= page->height(),
                     qPrintable(QStringLiteral("%1: %2 > %3")
                                    .arg(step)
                                    .arg(page->minimumSizeHint().height())
                                    .arg(page->height())));
        }
    }

    void helpOpensTheWizardTopic() {
        Shell shell(50);
        WizardWindow w(*shell.window);
        w.show();
        // Help opens the help window at the topic of the page shown.
        QTest::mouseClick(Nav(&w, WizardWindow::Help), Qt::LeftButton);
        HelpWindow* help = shell.window->helpWindow();
        QVERIFY(help && help->isVisible());
        // The topic of the page shown, pages counted from 1.
        QCOMPARE(help->currentAnchor(),
                 QStringLiteral("frmWizard-page%1").arg(w.currentStep() + 1));
        help->showSection(0);
        // F1 does the same, on every page.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w, kWindowWaitMs));
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(help->currentAnchor(),
                 QStringLiteral("frmWizard-page%1").arg(w.currentStep() + 1));
        // On Vtr, step 6 is the seventh page and opens the page7 topic.
        GoTo(w, 6);
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmWizard-page7"));
        // Help raised no message dialog.
        QVERIFY(shell.dialogs.calls().empty());
        help->close();
    }

    void finishDerivesTheImageAndOpensAllForms_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("textTag");
        QTest::newRow("vtr") << 40 << 10100;
        QTest::newRow("vtr2") << 50 << 10100;
        QTest::newRow("rpn") << 8 << 10400;
    }
    void finishDerivesTheImageAndOpensAllForms() {
        QFETCH(int, model);
        QFETCH(int, textTag);
        Shell shell(model);
        // The parameter forms and the wizard are both installed, so the menu action can run and
        // Finish can open the forms.
        InstallParameterForms(*shell.window);
        InstallWizard(*shell.window);
        QString title, text, warning, button;
        bool closeButton = true;
        bool formsOpenBeforeOk = true;
        // The wizard runs modal from the menu action, so its steps are armed here before trigger;
        // the confirm dialog is handled by a second OnModal armed inside the first.
        OnModal(QStringLiteral("frmWizard"), [&](QWidget* modal) {
            auto& w = *static_cast<WizardWindow*>(modal);
            GoTo(w, 5);
            // Marks channel 2 pedestrian with its Dont Walk not monitored; the image bytes checked
            // at the end follow from this.
            Find<QCheckBox>(&w, Arr("chkPed", 1))->setChecked(true);
            Choose(&w, Arr("optDontWalk", 1));
            GoTo(w, 7);
            QTest::mouseClick(Nav(&w, WizardWindow::Finish), Qt::LeftButton);
            OnModal(QStringLiteral("frmConfirm"), [&](QWidget* confirm) {
                title = confirm->windowTitle();
                text = Find<QLabel>(confirm, "lblConfirm")->text();
                warning = Find<QLabel>(confirm, "lblWarning")->text();
                button = Find<QPushButton>(confirm, "cmdOK")->text();
                // Records what the confirm dialog shows before OK, including whether any form was
                // open yet.
                closeButton = confirm->windowFlags().testFlag(Qt::WindowCloseButtonHint);
                formsOpenBeforeOk = !shell.window->childWindows().isEmpty();
                QTest::keyClick(confirm, Qt::Key_Escape);  // does not close it
                QVERIFY(confirm->isVisible());
                QTest::mouseClick(Find<QPushButton>(confirm, "cmdOK"), Qt::LeftButton);
            });
        });
        // trigger returns once the wizard and its confirm dialog have closed, so the captured
        // values are final.
        shell.window->action(QStringLiteral("mnuSetupWizard"))->trigger();
        QCOMPARE(title, QStringLiteral("Data Buffer Created - Corvane Setup Wizard"));
        QCOMPARE(text, ShownText(QString::fromStdString(GetResString(textTag))));
        QCOMPARE(warning, QStringLiteral("All Parameters should now be completed and checked for "
                                         "proper\nsetup and consistency with the intersection "
                                         "configuration."));
        QCOMPARE(button, QStringLiteral("OK"));
        QVERIFY(!closeButton);
        QVERIFY(!formsOpenBeforeOk);
        QVERIFY(shell.state.BufferModified());
        QVERIFY(CheckBufferCRC(shell.state.KeyBuffer()));
        // After OK the family's unit-data form is open and active.
        const char* unitData = model == 40   ? "frmVtrUnitData"
                               : model == 50 ? "frmVtr2UnitData"
                                             : "frmRpnUnitData";
        QVERIFY(shell.window->findChildWindow(QString::fromLatin1(unitData)));
        QCOMPARE(shell.window->activeChildWindow()->objectName().endsWith("UnitData"), true);
        // Channel 2 is a pedestrian channel whose Dont Walk is not monitored.
        const KeyImage& image = shell.state.KeyBuffer();
        // The two bytes checked sit at 52 and 67 for Rpn and at 63 and 99 for the other families.
        const std::size_t los = model == 8 ? 52 : 63;
        QCOMPARE(image[los] & 0x02, 0);
        QCOMPARE(image[model == 8 ? 67 : 99] & 0x02, 0x02);
        QVERIFY(shell.dialogs.calls().empty());
    }

    void mouseOverAChannelBoxGivesItTheFocus() {
        Shell shell(40);
        WizardWindow w(*shell.window);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w, kWindowWaitMs));
        GoTo(w, 4);
        // Sends a bare mouse move at (3, 3) straight to the box, as hovering does.
        auto move = [](QWidget* target) {
            QMouseEvent e(QEvent::MouseMove, QPointF(3, 3), target->mapToGlobal(QPointF(3, 3)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &e);
        };
        auto* box = Find<QCheckBox>(&w, Arr("chkUnused", 4));
        move(box);
        QVERIFY(box->hasFocus());
        // A disabled box (channel 20 is not in the cabinet) takes no focus.
        auto* absent = Find<QCheckBox>(&w, Arr("chkUnused", 19));
        move(absent);
        QVERIFY(!absent->hasFocus());
    }

    void savedDefaultsKeepTheDontWalkAnswer() {
        Shell shell(40);
        {
            // Finish with Save Default ticked stores the Dont Walk answer; the block ends the
            // wizard before the setting is read.
            WizardWindow w(*shell.window);
            w.show();
            QVERIFY(Find<QRadioButton>(&w, Arr("optDontWalk", 0))->isChecked());
            GoTo(w, 5);
            Choose(&w, Arr("optDontWalk", 1));
            GoTo(w, 7);
            Find<QCheckBox>(&w, "chkSaveDefault")->setChecked(true);
            QTest::mouseClick(Nav(&w, WizardWindow::Finish), Qt::LeftButton);
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        QCOMPARE(settings_->value("Corvane Setup Wizard/DontWalkMonitored"), QStringLiteral("No"));
        WizardWindow w(*shell.window);
        // A new wizard starts from the saved answer.
        QVERIFY(Find<QRadioButton>(&w, Arr("optDontWalk", 1))->isChecked());
    }

    void cancelKeepsArrowAnswersWithAValidCheckValue() {
        Shell shell(40);
        InstallWizard(*shell.window);
        OnModal(QStringLiteral("frmWizard"), [&](QWidget* modal) {
            auto& w = *static_cast<WizardWindow*>(modal);
            // Enabling pair 2's arrow and leaving page 3 writes byte 285 before Cancel.
            GoTo(w, 3);
            Find<QCheckBox>(&w, Arr("chkFYAEnable", 1))->setChecked(true);
            Next(w);
            QTest::mouseClick(Nav(&w, WizardWindow::Cancel), Qt::LeftButton);
        });
        shell.window->action(QStringLiteral("mnuSetupWizard"))->trigger();
        // Cancel keeps what page changes already wrote, with a matching check value and the buffer
        // marked modified, and opens no form.
        QCOMPARE(shell.state.KeyBuffer()[285], 9 | 0x20);
        QVERIFY(CheckBufferCRC(shell.state.KeyBuffer()));
        QVERIFY(shell.state.BufferModified());
        QVERIFY(shell.window->childWindows().isEmpty());

        // Cancel without a change leaves the image as prepared, unmodified, with a valid check
        // value even where the preparation reset categories.
        Shell vtr2(50);
        InstallWizard(*vtr2.window);
        KeyImage changed = vtr2.state.KeyBuffer();
        changed[63] = 0x01;  // the preparation puts the default back
        // Gives the changed image a matching check value, so it is loaded as a valid image.
        SetBufferCRC(changed);
        vtr2.state.setKeyBuffer(changed);
        OnModal(QStringLiteral("frmWizard"),
                [&](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        vtr2.window->action(QStringLiteral("mnuSetupWizard"))->trigger();
        // Escape cancels: byte 63 comes back as 0xFF from the preparation, the check value
        // matches, and the buffer is not marked modified.
        QCOMPARE(vtr2.state.KeyBuffer()[63], 0xFF);
        QVERIFY(CheckBufferCRC(vtr2.state.KeyBuffer()));
        QVERIFY(!vtr2.state.BufferModified());
    }

    void parameterSetupAsksBeforeDroppingAModifiedImage() {
        Shell shell(40);
        InstallWizard(*shell.window);
        QVERIFY(shell.window->action(QStringLiteral("mnuSetupWizard"))->isEnabled());
        // An open form and a modified buffer make Parameter Setup ask before the image is dropped.
        OpenFakeForm(*shell.window, QStringLiteral("frmFake"));
        shell.state.setBufferModified(true);
        // Answering No keeps the wizard from showing, and exactly one question is asked.
        shell.dialogs.answer(DialogAnswer::No);
        bool shown = false;
        OnModal(QStringLiteral("frmWizard"), [&](QWidget* modal) {
            shown = true;
            static_cast<QDialog*>(modal)->reject();
        });
        shell.window->action(QStringLiteral("mnuSetupWizard"))->trigger();
        // A wizard shown later would come from the event loop.
        QVERIFY(ProcessPostedEvents());
        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t{1});
        QCOMPARE(asked[0].text,
                 QStringLiteral("Data Key parameters have been modified.\r\nClosing this Data Key "
                                "buffer will cause changes to be lost.\r\n\r\nClose Unsaved?"));
        QVERIFY(!shown);
        QVERIFY(shell.state.BufferModified());
        QVERIFY(shell.window->childWindows().isEmpty());

        // Yes: the image is prepared (the file name goes) and the wizard shows.
        shell.state.setKeyFileName(QStringLiteral("/tmp/x.key"));
        // Yes prepares a fresh image: the file name becomes Unsaved, the main window title
        // follows, and the wizard shows.
        shell.dialogs.answer(DialogAnswer::Yes);
        shell.window->action(QStringLiteral("mnuSetupWizard"))->trigger();
        QVERIFY(shown);
        QCOMPARE(shell.state.KeyFileName(), QStringLiteral("Unsaved"));
        QVERIFY(shell.window->windowTitle().endsWith(QStringLiteral("Unsaved)")));
    }

    void aFormThatStaysOpenKeepsTheWizardAway() {
        Shell shell(40);
        InstallWizard(*shell.window);
        FakeForm* form = OpenFakeForm(*shell.window, QStringLiteral("frmStubborn"));
        // The form refuses to close, as a form whose user answers No to its question does.
        MainWindow::frameOf(form)->installEventFilter(new CloseRefuser(form));
        bool shown = false;
        OnModal(QStringLiteral("frmWizard"), [&](QWidget* modal) {
            shown = true;
            static_cast<QDialog*>(modal)->reject();
        });
        const KeyImage before = shell.state.KeyBuffer();
        // A form that refuses to close keeps the wizard from showing and leaves the key image as
        // it was.
        shell.window->action(QStringLiteral("mnuSetupWizard"))->trigger();
        QVERIFY(ProcessPostedEvents());
        QVERIFY(!shown);
        QVERIFY(shell.state.KeyBuffer() == before);
    }

    void loadResStringsFollowsTags() {
        QWidget window;
        // Tags pick each widget's text from the resource strings: 2000 the window title, 2014 a
        // label, 104 a check box caption and 25000 the text box, which receives the maker name
        // passed in. A widget without a tag keeps its text.
        SetTag(&window, 2000);
        auto* label = new QLabel(&window);
        SetTag(label, 2014);
        auto* box = new QCheckBox(&window);
        SetTag(box, 104);
        auto* edit = new QTextEdit(&window);
        SetTag(edit, 25000);
        auto* plain = new QLabel(QStringLiteral("untouched"), &window);
        LoadResStrings(&window, "Acme");
        QCOMPARE(window.windowTitle(), QStringLiteral("Warranty Disclaimer"));
        QCOMPARE(label->text(), QStringLiteral("Select Left and Right Turn channels with only "
                                               "Green and Yellow Arrows:\n(No Red Arrow signal)"));
        QCOMPARE(box->text(), QStringLiteral("&Finish"));
        QVERIFY(edit->toPlainText().contains(QStringLiteral("Acme")));
        QCOMPARE(plain->text(), QStringLiteral("untouched"));
    }

  private:
    // Keeps a sub-window open whatever closes it.
    class CloseRefuser : public QObject {
      public:
        using QObject::QObject;
        // Ignores and swallows every Close event on the watched object, so the sub-window stays
        // open; all other events pass on.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Close) {
                e->ignore();
                return true;
            }
            return false;
        }
    };

    // Replaced for each test by init and dropped in cleanup.
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(WizardTest)
#include "wizard_test.moc"
