// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: menus, toolbar, status bar, window commands, the window contract walk,
// Data Key Format, the web-site command, Exit and the shared error dialog.
#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/ui/report_error.h"
#include "keyimage/defaults.h"
#include "keyimage/ui/hex_dump_window.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Captions of a menu's items in order, "-" for a separator.
QStringList MenuLayout(MainWindow& window, const QString& menuName) {
    QStringList out;
    auto* menu = window.findChild<QMenu*>(menuName);
    // A missing menu yields a one-item list naming it, so the comparison fails with a readable
    // message instead of dereferencing null.
    if (!menu) return {QStringLiteral("no menu ") + menuName};
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

}  // namespace

// Each slot builds its own Shell, so no window state carries from one test to the next; only the
// settings store is shared through the fixture.
class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // Every test gets a fresh settings store, so the geometry written on exit in one test cannot
    // make a later `contains` check pass or fail.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void menusHaveTheirCaptionsAndSeparators() {
        Shell shell(50);
        MainWindow& w = *shell.window;
        QStringList bar;
        for (QAction* a : w.menuBar()->actions()) bar << a->text();
        // Only the top-level captions are compared here; their order is the order of the menu bar.
        QCOMPARE(bar, (QStringList{"&File", "&Setup", "&Datakey", "&Set Parameters", "Wi&zards",
                                   "&Window", "&Help"}));
        QCOMPARE(MenuLayout(w, "mnuFile"),
                 (QStringList{"&New", "&Open", "-", "&Save Key File", "Save Key File &As...",
                              "Save &Report As...", "-", "Display Data Buffer (&Hex)",
                              "&Display Data Buffer Report", "&Print Report", "-",
                              "Show Buffer &Checksum", "Compare with &Key File...", "Histor&y...",
                              "A&gency Record...", "-", "E&xit"}));
        QCOMPARE(MenuLayout(w, "mnuSetup"),
                 (QStringList{"&Port", "-", "&Target", "&Agency Record..."}));
        QCOMPARE(MenuLayout(w, "mnuPortMenu"), (QStringList{"&Settings", "&Reconnect"}));
        QCOMPARE(MenuLayout(w, "mnuDatakey"),
                 (QStringList{"&Verify Data Key", "&Compare Data Key with Buffer", "-",
                              "&Read Data Key", "&Write Data Key", "-", "&Production Mode"}));
        QCOMPARE(MenuLayout(w, "mnuWizard"),
                 (QStringList{"Parameter &Setup", "-", "&Parameter Check"}));
        QCOMPARE(MenuLayout(w, "mnuWindow"),
                 (QStringList{"&Close All", "-", "&Cascade", "&Arrange Icons"}));
        QCOMPARE(MenuLayout(w, "mnuHelp"),
                 (QStringList{"&Help Contents", "-", "Data Key &Format", "-", "ZTX Web Site", "-",
                              "&About Corvane"}));
        // Only the first two items are checked because the rest of this menu changes with the
        // model family, which `parameterMenusFollowTheFamily` covers.
        QCOMPARE(MenuLayout(w, "mnuSetParameters").mid(0, 2),
                 (QStringList{"&Open All Forms", "-"}));
    }

    // Each row gives an action's object name, its shortcut as `QKeySequence::toString` prints it
    // (empty when none is set), and whether it starts out enabled.
    void menuItemsShortcutsAndWhatWorksYet_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("new") << "mnuFileNew"
                             << "Ctrl+N" << true;
        QTest::newRow("open") << "mnuFileOpen"
                              << "Ctrl+O" << true;
        QTest::newRow("save") << "mnuFileKeySave"
                              << "Ctrl+S" << true;
        QTest::newRow("save as") << "mnuFileKeySaveAs"
                                 << "" << true;
        QTest::newRow("report save") << "mnuFileReportSaveAs"
                                     << "" << false;
        QTest::newRow("hex") << "mnuDatakeyBuffer"
                             << "" << true;
        QTest::newRow("report") << "mnuFileDisplayBuffer"
                                << "" << false;
        QTest::newRow("print") << "mnuFilePrintLog"
                               << "" << false;
        QTest::newRow("crc") << "mnuFileCRC"
                             << "" << true;
        QTest::newRow("compare file") << "mnuFileCompare"
                                      << "" << false;
        QTest::newRow("exit") << "mnuFileExit"
                              << "" << true;
        QTest::newRow("port settings") << "mnuPortSettings"
                                       << "" << false;
        QTest::newRow("port reconnect") << "mnuPortReconnect"
                                        << "" << false;
        QTest::newRow("target") << "mnuTarget"
                                << "" << true;
        QTest::newRow("verify") << "mnuDatakeyVerify"
                                << "Ctrl+V" << false;
        QTest::newRow("compare key") << "mnuDatakeyCompare"
                                     << "" << false;
        QTest::newRow("read") << "mnuDatakeyRead"
                              << "Ctrl+R" << false;
        QTest::newRow("write") << "mnuDatakeyWrite"
                               << "Ctrl+W" << false;
        QTest::newRow("production") << "mnuProductionMode"
                                    << "Ctrl+P" << false;
        QTest::newRow("open all") << "mnuParametersAll"
                                  << "" << false;
        // The item at index 10 is the one shown as Special Functions in the parameter-menu rows;
        // it carries the Shift+F1 shortcut even while disabled.
        QTest::newRow("special") << "mnuParameters(10)"
                                 << "Shift+F1" << false;
        QTest::newRow("wizard") << "mnuSetupWizard"
                                << "" << false;
        QTest::newRow("check") << "mnuParameterCheck"
                               << "" << false;
        QTest::newRow("close all") << "mnuWindowClose"
                                   << "" << true;
        QTest::newRow("cascade") << "mnuWindowCascade"
                                 << "" << true;
        QTest::newRow("arrange") << "mnuWindowArrangeIcons"
                                 << "" << true;
        QTest::newRow("help") << "mnuHelpContents"
                              << "" << true;
        QTest::newRow("format") << "mnuHelpDatakey"
                                << "" << true;
        QTest::newRow("web") << "mnuHelpWebSite"
                             << "" << true;
        QTest::newRow("about") << "mnuHelpAbout"
                               << "" << true;
    }
    void menuItemsShortcutsAndWhatWorksYet() {
        QFETCH(QString, name);
        QFETCH(QString, shortcut);
        QFETCH(bool, enabled);
        Shell shell(50);
        // `action` looks the item up by object name; the null check comes first so a renamed
        // action reports its name rather than crashing on the next line.
        QAction* a = shell.window->action(name);
        QVERIFY2(a, qPrintable(name));
        QCOMPARE(a->shortcut().toString(), shortcut);
        QCOMPARE(a->isEnabled(), enabled);
    }

    void parameterMenusFollowTheFamily_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("prod");
        // The list holds only the visible items, in index order, so a hidden item in the middle
        // simply drops out of the expected list.
        QTest::addColumn<QStringList>("visible");  // captions of the visible items 0..10
        const QStringList vtr{
            "&Unit Data",        "&Permissive Matrix",    "&Lack of Signal", "&Multiple Input",
            "&Clearance",        "Current &Sense",        "&Field Check",    "&Yellow Disable",
            "&Virtual Channels", "&Flashing Yellow Arrow"};
        QTest::newRow("vtr") << 40 << false << vtr;
        // The production row adds exactly one item, Special Functions, after the ten captions the
        // plain row shows.
        QTest::newRow("vtr2 prod") << 50 << true << (vtr + QStringList{"Special Functions"});
        // This family shows six items whose captions differ in part from the first family's, and
        // it has no Special Functions item unless production mode is on.
        QTest::newRow("rpn") << 8 << false << QStringList{"&Unit Data", "&Permissive Matrix",
                                                          "&Red Fail",  "&Dual Indication",
                                                          "&Clearance", "&Yellow Disable"};
        QTest::newRow("rpn prod") << 7 << true
                                  << QStringList{"&Unit Data",       "&Permissive Matrix",
                                                 "&Red Fail",        "&Dual Indication",
                                                 "&Clearance",       "&Yellow Disable",
                                                 "Special Functions"};
    }
    void parameterMenusFollowTheFamily() {
        QFETCH(int, model);
        QFETCH(bool, prod);
        QFETCH(QStringList, visible);
        Shell shell(model, 1, prod);
        QStringList shown;
        // Every index up to `kParameterItems` must exist, because `a` is dereferenced without a
        // null check.
        for (int i = 0; i < MainWindow::kParameterItems; ++i) {
            QAction* a = shell.window->action(QStringLiteral("mnuParameters(%1)").arg(i));
            if (a->isVisible()) shown << a->text();
        }
        QCOMPARE(shown, visible);
    }

    void openersPlugIntoTheParameterMenu() {
        Shell shell(40, 1, true);
        int opened = -1;
        bool all = false;
        // Giving index 3 an opener enables its item; the lambda only records which index fired.
        shell.window->setParameterOpener(3, [&] { opened = 3; });
        shell.window->setOpenAllForms([&] { all = true; });
        QAction* item = shell.window->action(QStringLiteral("mnuParameters(3)"));
        QVERIFY(item->isEnabled());
        item->trigger();
        QCOMPARE(opened, 3);
        shell.window->action(QStringLiteral("mnuParametersAll"))->trigger();
        QVERIFY(all);
        // Special Functions under Vtr: visible, and choosing it does nothing.
        QAction* special = shell.window->action(QStringLiteral("mnuParameters(10)"));
        QVERIFY(special->isVisible());
        special->trigger();
        // Special Functions has no opener here, so triggering it must neither call anything nor
        // raise a dialog.
        QCOMPARE(shell.dialogs.calls().size(), std::size_t{0});

        int read = 0;
        // `setCommand` returns true when the name matches an action and false otherwise, so a
        // mistyped name is caught where the command is wired.
        QVERIFY(shell.window->setCommand(QStringLiteral("mnuDatakeyRead"), [&] { ++read; }));
        QVERIFY(!shell.window->setCommand(QStringLiteral("mnuNoSuchThing"), [] {}));
        shell.window->action(QStringLiteral("mnuDatakeyRead"))->trigger();
        QCOMPARE(read, 1);
        // The toolbar's key button follows its menu item.
        auto* button = shell.window->findChild<QToolButton*>(QStringLiteral("ReadKey"));
        QVERIFY(button->isEnabled());
        // Clicking the toolbar button runs the same command as the menu item, so the counter goes
        // from 1 to 2.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(read, 2);
        // Disabling the parent menu's action also disables the button. After that, even a direct
        // `tbToolBar_ButtonClick` leaves the count at 2, so the handler must check the enabled
        // state itself.
        shell.window->action(QStringLiteral("mnuDatakey"))->setEnabled(false);
        QVERIFY(!button->isEnabled());
        shell.window->tbToolBar_ButtonClick(QStringLiteral("ReadKey"));
        QCOMPARE(read, 2);
    }

    void toolbarButtonsAndTips() {
        Shell shell(50);
        auto* bar = shell.window->findChild<QToolBar*>(QStringLiteral("tbToolBar"));
        QVERIFY(bar);
        QStringList keys;
        QStringList tips;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            // Separators are skipped, so the lists hold only the eight buttons, keyed by object
            // name.
            keys << a->objectName();
            tips << a->toolTip();
        }
        QCOMPARE(keys, (QStringList{"New", "Open", "Save", "Print", "VerifyKey", "ReadKey",
                                    "WriteKey", "CheckParameters"}));
        QCOMPARE(tips, (QStringList{"New Buffer", "Open Key File", "Save Buffer", "Print",
                                    "Verify Data Key", "Read Data Key", "Write Data Key",
                                    "Check Parameters"}));
    }

    // Print and Save on the toolbar act on the report only when a window of kind `Report` is the
    // active child.
    void printAndSaveFollowTheActiveWindow() {
        Shell shell(50);
        int printed = 0;
        int reportSaved = 0;
        shell.window->setCommand(QStringLiteral("mnuFilePrintLog"), [&] { ++printed; });
        shell.window->setCommand(QStringLiteral("mnuFileReportSaveAs"), [&] { ++reportSaved; });

        OpenFakeForm(*shell.window, QStringLiteral("frmVtr2LOS"));
        // With a parameter form in front, Print neither runs the report command nor shows a dialog
        // telling the user why.
        shell.window->tbToolBar_ButtonClick(QStringLiteral("Print"));
        QCOMPARE(printed, 0);
        QVERIFY(shell.dialogs.calls().empty());

        OpenFakeForm(*shell.window, QStringLiteral("frmReport"), false, WindowKind::Report);
        shell.window->tbToolBar_ButtonClick(QStringLiteral("Print"));
        // With the report in front, Save goes to the report-save command rather than to the
        // key-file save.
        shell.window->tbToolBar_ButtonClick(QStringLiteral("Save"));
        QCOMPARE(printed, 1);
        QCOMPARE(reportSaved, 1);
        QVERIFY(shell.dialogs.calls().empty());

        // Opening the File menu enables the report items only for a report in front.
        auto* file = shell.window->findChild<QMenu*>(QStringLiteral("mnuFile"));
        // The report items' enabled state is recomputed only when the menu is about to show, so
        // the signal is emitted by hand before each check.
        emit file->aboutToShow();
        QVERIFY(shell.window->action(QStringLiteral("mnuFilePrintLog"))->isEnabled());
        // The factory returns null but is never needed, because the form is already open and is
        // just brought back in front.
        shell.window->showChildWindow(QStringLiteral("frmVtr2LOS"), [] { return nullptr; });
        emit file->aboutToShow();
        QVERIFY(!shell.window->action(QStringLiteral("mnuFilePrintLog"))->isEnabled());
        QVERIFY(!shell.window->action(QStringLiteral("mnuFileReportSaveAs"))->isEnabled());
    }

    void parameterCheckTickFollowsTheFlag() {
        Shell shell(50);
        auto* wizards = shell.window->findChild<QMenu*>(QStringLiteral("mnuWizard"));
        QAction* check = shell.window->action(QStringLiteral("mnuParameterCheck"));
        shell.state.setParameterCheckDone(true);
        // The check mark is refreshed from the state flag on `aboutToShow`, not when the flag
        // changes, so each assertion follows an emit.
        emit wizards->aboutToShow();
        QVERIFY(check->isChecked());
        shell.state.setParameterCheckDone(false);
        emit wizards->aboutToShow();
        QVERIFY(!check->isChecked());
    }

    void droppedMenuIsSeen() {
        Shell shell(50);
        QVERIFY(!shell.window->isMenuDropped());
        auto* file = shell.window->findChild<QMenu*>(QStringLiteral("mnuFile"));
        // `popup` shows the menu asynchronously, so the test polls until the window reports a
        // dropped menu instead of checking at once.
        file->popup(shell.window->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitFor([&] { return shell.window->isMenuDropped(); }, kWindowWaitMs));
        // Hiding the menu clears the state at once, with no wait needed.
        file->hide();
        QVERIFY(!shell.window->isMenuDropped());
    }

    void statusBarPanels() {
        // The second argument decides the port panel's text, which is checked as "Port = ?" below.
        Shell shell(8, 20);
        const QStringList tips{"Status Icon",
                               "Programming Tool Status",
                               "The key is formatted for this monitor type",
                               "",
                               "Current Date",
                               "Current Time"};
        // Panels are numbered from 1 to 6 and named `Panels(n)`, so `tips[i - 1]` pairs panel n
        // with its tooltip; panel 4 has an empty tooltip.
        for (int i = 1; i <= 6; ++i) {
            QLabel* panel = shell.window->statusPanel(i);
            QVERIFY(panel);
            QCOMPARE(panel->objectName(), QStringLiteral("Panels(%1)").arg(i));
            QCOMPARE(panel->toolTip(), tips[i - 1]);
        }
        QCOMPARE(shell.window->statusPanel(2)->text(), QStringLiteral("Status"));
        QCOMPARE(shell.window->statusPanel(3)->text(), QStringLiteral("Target = 7740RPN-ALT"));
        QCOMPARE(shell.window->statusPanel(4)->text(), QStringLiteral("Port = ?"));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString date = shell.window->statusPanel(5)->text();
        // Any valid date in the panel's format is accepted, so a run that crosses midnight between
        // the panel update and this check still passes.
        QVERIFY2(date == today || QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid(),
                 qPrintable(date));
        // Only the HH:mm format is checked, not the value, because the clock can move on during
        // the test.
        QVERIFY(QTime::fromString(shell.window->statusPanel(6)->text(), QStringLiteral("HH:mm"))
                    .isValid());
    }

    void dataKeyFormat_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("imageVersion");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        // When the buffer's version equals the program's format version for the model, the box
        // uses the Information icon; any mismatch uses Critical.
        QTest::newRow("vtr2 image") << 50 << 0x20
                                    << "Data Key Buffer Format Version = (0x20)\r\n\r\nCorvane "
                                       "Format Version = (0x20)"
                                    << int(MessageIcon::Information);
        QTest::newRow("vtr image under vtr2") << 50 << 0x01
                                              << "Data Key Buffer Format Version = "
                                                 "(0x01)\r\n\r\nCorvane Format Version = (0x20)"
                                              << int(MessageIcon::Critical);
        // The leading zero goes only to values below ten.
        QTest::newRow("0A image") << 40 << 0x0A
                                  << "Data Key Buffer Format Version = (0xA)\r\n\r\nCorvane "
                                     "Format Version = (0x01)"
                                  << int(MessageIcon::Critical);
        QTest::newRow("rpn") << 7 << 0x81
                             << "Data Key Buffer Format Version = (0x81)\r\n\r\nCorvane Format "
                                "Version = (0x81)"
                             << int(MessageIcon::Information);
    }
    void dataKeyFormat() {
        QFETCH(int, model);
        QFETCH(int, imageVersion);
        QFETCH(QString, text);
        QFETCH(int, icon);
        Shell shell(model);
        // The buffer is built with a given format-version byte and a matching CRC, so the text
        // under test depends only on that byte and the model.
        shell.state.setKeyBuffer(ImageWithCrc(static_cast<std::uint8_t>(imageVersion)));
        // The scripted dialogs need a queued answer before the message box is raised, even though
        // this box has only an OK button.
        shell.dialogs.answer(DialogAnswer::Ok);
        shell.window->mnuHelpDatakey_Click();
        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t{1});
        QCOMPARE(asked[0].title, QStringLiteral("About Data Key Format"));
        QCOMPARE(asked[0].text, text);
        QCOMPARE(int(asked[0].icon), icon);
    }

    void exitOfAnUnchangedImageAsksNothing() {
        Shell shell(50);
        // The key-present timer is started first so the test can show that Exit stops it.
        shell.window->keyPresentTimer()->start();
        bool exited = false;
        connect(shell.window.get(), &MainWindow::exiting, this, [&] { exited = true; });
        shell.window->mnuFileExit_Click();
        QVERIFY(exited);
        QVERIFY(!shell.window->isVisible());
        QVERIFY(!shell.window->keyPresentTimer()->isActive());
        QVERIFY(shell.dialogs.calls().empty());
        // Each geometry key must be stored as an integer; `toInt(&ok)` fails on a missing key, so
        // this also checks the key was written.
        for (const char* key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"}) {
            bool ok = false;
            settings_->value(QStringLiteral("Settings/") + QLatin1String(key)).toInt(&ok);
            QVERIFY2(ok, key);
        }
        // Width is stored at fifteen units per pixel; a window 800 pixels wide is saved as 12000.
        QCOMPARE(settings_->value(QStringLiteral("Settings/MainWidth")).toInt(),
                 shell.window->width() * 15);
    }

    // A window manager cuts a title longer than its window: a box with a short text and the
    // main window's long caption (the Exit question) is wide enough for its whole title.
    void aMessageBoxIsAsWideAsItsTitle() {
        // The long file path added to the caption makes the title much wider than the short
        // question text, which is the case where a box sized to its text would cut the title.
        Shell shell(50);
        const QString caption = shell.window->windowTitle() +
                                QStringLiteral(" - /home/technician/keys/main-street-and-elm.key");
        QFont bold = shell.window->font();
        bold.setBold(true);
        const int titleWidth = QFontMetrics(bold).horizontalAdvance(caption);
        int width = 0;
        QString title;
        // `OnNextModal` runs once the box is up. It records the size and title, then presses
        // Escape so the blocking `askYesNo` call returns.
        OnNextModal([&](QWidget* modal) {
            width = modal->width();
            title = modal->windowTitle();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        DesktopDialogs(shell.window.get()).askYesNo(caption, QStringLiteral("Exit Corvane?"));
        QCOMPARE(title, caption);
        // The box must be strictly wider than the measured title; the failure message prints both
        // widths.
        QVERIFY2(width > titleWidth,
                 qPrintable(QStringLiteral("%1 <= %2").arg(width).arg(titleWidth)));
    }

    void exitAsksAndNoKeepsTheProgram() {
        Shell shell(50);
        // Saving one byte into form 5 marks the buffer as modified, which is what turns Exit into
        // a question.
        const std::uint8_t b[] = {1};
        shell.state.saveFormBytes(5, b);
        const KeyImage edited = shell.state.KeyBuffer();
        const QString caption = shell.window->windowTitle();
        bool exited = false;
        connect(shell.window.get(), &MainWindow::exiting, this, [&] { exited = true; });
        shell.window->keyPresentTimer()->start();

        // The answer is queued before `close()`, so the close event reaches the exit question and
        // the scripted No refuses it.
        shell.dialogs.answer(DialogAnswer::No);
        shell.window->close();
        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t{1});
        // The question uses the main window's current caption as its title and defaults to No, so
        // pressing Enter keeps the program running.
        QCOMPARE(asked[0].title, caption);
        QCOMPARE(asked[0].text,
                 QStringLiteral("The Data Key buffer contents have been modified but not written "
                                "to a key.\r\nExiting this application will cause changes to be "
                                "lost.\r\n\r\nExit Corvane?"));
        QCOMPARE(asked[0].icon, MessageIcon::Question);
        QCOMPARE(asked[0].defaultButton, DialogAnswer::No);
        QVERIFY(!exited);
        QVERIFY(shell.window->isVisible());
        // Declining must leave the edited buffer unchanged, so the user's work is not lost.
        QVERIFY(shell.state.KeyBuffer() == edited);
        // Still watching for the key after the declined exit, from the menu too.
        QVERIFY(shell.window->keyPresentTimer()->isActive());
        shell.dialogs.answer(DialogAnswer::No);
        shell.window->mnuFileExit_Click();
        QVERIFY(shell.window->isVisible());
        QVERIFY(shell.window->keyPresentTimer()->isActive());
        // Geometry is written only on an exit that goes ahead, so after two declined exits the key
        // is still absent.
        QVERIFY(!settings_->contains(QStringLiteral("Settings/MainLeft")));

        shell.dialogs.answer(DialogAnswer::Yes);
        shell.window->close();
        QVERIFY(exited);
        // The same close path with Yes now emits `exiting` and writes the geometry.
        QVERIFY(settings_->contains(QStringLiteral("Settings/MainLeft")));
    }

    void exitClosesTheChildWindowsWithTheirQuestions() {
        Shell shell(50);
        // A form that asks before its unsaved edits are dropped, as the parameter forms do.
        class Asking : public FakeForm {
          public:
            explicit Asking(Dialogs& dialogs)
                : FakeForm(QStringLiteral("frmVtr2LOS"), true), dialogs_(dialogs) {}
            // The form refuses the close while `dirty` is set and the user answers No; otherwise
            // it accepts.
            void closeEvent(QCloseEvent* e) override {
                if (dirty && !dialogs_.askYesNo(windowTitle(), QStringLiteral("Close LOS?"))) {
                    e->ignore();
                } else {
                    e->accept();
                }
            }

          private:
            Dialogs& dialogs_;
        };
        OpenFakeForm(*shell.window, QStringLiteral("frmVtr2FYA"));
        // This factory makes the LOS form the asking kind, so the exit path must route its
        // question through the same scripted dialogs.
        shell.window->showChildWindow(QStringLiteral("frmVtr2LOS"),
                                      [&] { return new Asking(shell.dialogs); });
        const std::uint8_t b[] = {1};
        shell.state.saveFormBytes(5, b);
        bool exited = false;
        connect(shell.window.get(), &MainWindow::exiting, this, [&] { exited = true; });
        shell.window->keyPresentTimer()->start();

        // Yes to the program's question, No to the form's: nothing closes.
        shell.dialogs.answer(DialogAnswer::Yes).answer(DialogAnswer::No);
        shell.window->mnuFileExit_Click();
        auto asked = shell.dialogs.messages();
        // Two messages show that the program asks first and then tries to close the child windows,
        // in that order.
        QCOMPARE(asked.size(), std::size_t{2});
        QVERIFY(asked[0].text.endsWith(QStringLiteral("Exit Corvane?")));
        QCOMPARE(asked[1].text, QStringLiteral("Close LOS?"));
        QVERIFY(!exited);
        QVERIFY(shell.window->isVisible());
        QVERIFY(shell.window->keyPresentTimer()->isActive());
        // Closed subwindows go away through posted events, so these are processed before counting;
        // a refusal must leave both windows open.
        QVERIFY(ProcessPostedEvents());
        QCOMPARE(shell.window->childWindows().size(), 2);
        QVERIFY(!settings_->contains(QStringLiteral("Settings/MainLeft")));

        // Yes to both: every window closes and the program ends.
        shell.dialogs.clear();
        shell.dialogs.answer(DialogAnswer::Yes).answer(DialogAnswer::Yes);
        shell.window->close();
        // Again exactly two questions are asked, the program's and then the form's.
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{2});
        QVERIFY(exited);
        QVERIFY(ProcessPostedEvents());
        QVERIFY(shell.window->childWindows().isEmpty());
    }

    void newAsksWhenAnyChildWindowIsDirty() {
        Shell shell(40);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtrClearance"));
        // The hex view is open but is not counted as a dirty form, since `anyFormDirty` stays
        // false until a dirty form is added.
        ShowHexDumpWindow(*shell.window);
        QVERIFY(!shell.window->anyFormDirty());
        FakeForm* dirty = OpenFakeForm(*shell.window, QStringLiteral("frmVtrLOS"), true);
        QVERIFY(shell.window->anyFormDirty());
        shell.dialogs.answer(DialogAnswer::No);
        // Answering No to the discard question must leave the dirty form untouched: its refresh
        // count stays 0.
        shell.window->mnuFileNew_Click();
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QCOMPARE(dirty->refreshed, 0);
    }

    void showChildWindowBringsAnOpenWindowForward() {
        Shell shell(40);
        FakeForm* first = OpenFakeForm(*shell.window, QStringLiteral("frmVtrLOS"));
        OpenFakeForm(*shell.window, QStringLiteral("frmVtrFYA"));
        int made = 0;
        // The name matches an open form, so that form is activated and returned without calling
        // the factory.
        QWidget* again = shell.window->showChildWindow(QStringLiteral("frmVtrLOS"), [&] {
            ++made;
            return new FakeForm(QStringLiteral("frmVtrLOS"));
        });
        QCOMPARE(made, 0);
        QCOMPARE(again, static_cast<QWidget*>(first));
        QCOMPARE(shell.window->activeChildWindow(), static_cast<QWidget*>(first));
        QCOMPARE(shell.window->childWindows().size(), 2);
    }

    void formsCascadeFromTheActiveWindow() {
        Shell shell(40);
        FakeForm probe(QStringLiteral("probe"));
        // With no child windows open, a new form is placed at the origin.
        QCOMPARE(shell.window->formPosition(&probe, 300, 300), QPoint(0, 0));
        FakeForm* a = OpenFakeForm(*shell.window, QStringLiteral("frmVtrFYA"));
        MainWindow::frameOf(a)->move(40, 30);
        // The new form goes 20 pixels right and 20 down from the active frame at (40, 30), giving
        // (60, 50). A 400-wide form lands at (60, 57) instead, so the form's size also affects
        // where it is placed.
        QCOMPARE(shell.window->formPosition(&probe, 300, 300), QPoint(60, 50));
        QCOMPARE(shell.window->formPosition(&probe, 400, 300), QPoint(60, 57));
        // Placed by the opener while the previous window is still the active one.
        MainWindow& w = *shell.window;
        // The third argument lets the caller place the frame while the form loads, before the new
        // window becomes active, so the offset is still taken from FYA's frame.
        QWidget* b = w.showChildWindow(
            QStringLiteral("frmVtrVirtual"),
            [] { return new FakeForm(QStringLiteral("frmVtrVirtual")); },
            [&w](QWidget* loading) { return w.formPosition(loading, 300, 300); });
        QCOMPARE(MainWindow::frameOf(b)->pos(), QPoint(60, 50));
        MainWindow::frameOf(b)->close();
        // Closing the extra frame and flushing events restores FYA as the only form for the checks
        // below.
        QVERIFY(ProcessPostedEvents());
        // Not from the hex view, nor from a minimised window.
        ShowHexDumpWindow(*shell.window);
        // With the hex view active, placement falls back to the origin.
        QCOMPARE(shell.window->formPosition(&probe, 300, 300), QPoint(0, 0));
        shell.window->showChildWindow(QStringLiteral("frmVtrFYA"), [] { return nullptr; });
        // After FYA is brought forward and minimised, it no longer serves as a reference, so the
        // placement is the origin again.
        MainWindow::frameOf(a)->showMinimized();
        QCOMPARE(shell.window->formPosition(&probe, 300, 300), QPoint(0, 0));
    }

    void closeAllClosesEveryWindowButRefusals() {
        Shell shell(40);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtrFYA"));
        ShowHexDumpWindow(*shell.window);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtrLOS"));
        // A window that refuses to close stays.
        class Stubborn : public FakeForm {
          public:
            Stubborn() : FakeForm(QStringLiteral("frmStubborn")) {}
            // This form ignores every close event, which models a window whose user declined to
            // close it.
            void closeEvent(QCloseEvent* e) override { e->ignore(); }
        };
        shell.window->showChildWindow(QStringLiteral("frmStubborn"), [] { return new Stubborn; });
        // Close All also closes the hex view; only the window that refused stays, so one child is
        // left.
        shell.window->mnuWindowClose_Click();
        QVERIFY(ProcessPostedEvents());
        QCOMPARE(shell.window->childWindows().size(), 1);
        QCOMPARE(shell.window->childWindows()[0]->objectName(), QStringLiteral("frmStubborn"));
    }

    void closeAllFormsKeepsTheHexViewAndAsks() {
        Shell shell(40);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtrFYA"));
        ShowHexDumpWindow(*shell.window);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtrLOS"));
        // When the buffer is unchanged, `CloseAllForms` closes the parameter forms without asking,
        // keeps the hex view, and returns true.
        QVERIFY(shell.window->CloseAllForms());
        QVERIFY(ProcessPostedEvents());
        QCOMPARE(shell.window->childWindows().size(), 1);
        QCOMPARE(shell.window->childWindows()[0]->objectName(), QStringLiteral("frmKeyDump"));
        QVERIFY(shell.dialogs.calls().empty());

        const std::uint8_t b[] = {1};
        shell.state.saveFormBytes(5, b);
        shell.dialogs.answer(DialogAnswer::No);
        // Once the buffer is edited, a No to the discard question makes it return false; the
        // question uses a fixed title, not the window caption.
        QVERIFY(!shell.window->CloseAllForms());
        const auto asked = shell.dialogs.messages();
        QCOMPARE(asked.size(), std::size_t{1});
        QCOMPARE(asked[0].title, QStringLiteral("Corvane"));
        QCOMPARE(asked[0].text, QStringLiteral("Data Key parameters have been modified.\r\nClosing "
                                               "this Data Key buffer will cause changes to be "
                                               "lost.\r\n\r\nClose Unsaved?"));
        QCOMPARE(asked[0].icon, MessageIcon::Question);
    }

    void cascadeKeepsTheHexViewAtTheTopRight() {
        Shell shell(40);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtrFYA"));
        OpenFakeForm(*shell.window, QStringLiteral("frmVtrLOS"));
        QWidget* dump = ShowHexDumpWindow(*shell.window);
        // Cascade lays out the forms but then pins the hex view to the top edge with a 20-pixel
        // gap on the right.
        shell.window->mnuWindowCascade_Click();
        QMdiSubWindow* frame = MainWindow::frameOf(dump);
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->y(), 0);
        // For example, a 1000-pixel viewport and a 300-pixel frame put the frame at x = 680.
        QCOMPARE(frame->x(), shell.window->mdiArea()->viewport()->width() - frame->width() - 20);
    }

    void webSite_data() {
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Each row sets whether a browser is found, whether launching it succeeds, and the message
        // expected (empty when none).
        QTest::newRow("no browser") << false << true << "Browser Not Found"
                                    << "Could not find associated Browser";
        QTest::newRow("start fails") << true << false << "URL Failed"
                                     << "Web Page not Opened";
        QTest::newRow("opens") << true << true << ""
                               << "";
    }
    void webSite() {
        QFETCH(bool, available);
        QFETCH(bool, opens);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Shell shell(50);
        QUrl opened;
        // The browser hook is a pair of functions, an availability check and a launcher, so no
        // real browser is started in the test.
        shell.window->setBrowser({[=] { return available; },
                                  [&](const QUrl& url) {
                                      opened = url;
                                      return opens;
                                  }});
        // An OK is queued only when an error box is expected, since an unused queued answer is not
        // needed when the page opens.
        if (!title.isEmpty()) shell.dialogs.answer(DialogAnswer::Ok);
        shell.window->mnuHelpWebSite_Click();
        const auto asked = shell.dialogs.messages();
        if (title.isEmpty()) {
            QVERIFY(asked.empty());
        } else {
            QCOMPARE(asked.size(), std::size_t{1});
            QCOMPARE(asked[0].title, title);
            QCOMPARE(asked[0].text, text);
            QCOMPARE(asked[0].icon, MessageIcon::Exclamation);
        }
        if (available) {
            // The launcher is checked only when a browser is available, and it must receive the
            // maker's web address exactly.
            QCOMPARE(opened, QUrl(QString::fromStdString(shell.window->maker().webAddress)));
        }
    }

    void reportErrorTextAndAnswers() {
        RuntimeError e{53, QStringLiteral("Corvane"), QStringLiteral("File not found"), 0};
        QCOMPARE(ReportErrorText(QStringLiteral("SaveReport"), e, QString()),
                 QStringLiteral("Error 53 occured in SaveReport and was generated by "
                                "Corvane\r\rFile not found"));
        e.line = 120;
        // With a line number and a file name, both are added, in the order header, file, message.
        QCOMPARE(ReportErrorText(QStringLiteral("SaveReport"), e, QStringLiteral("report.txt")),
                 QStringLiteral("Error 53 occured in SaveReport and was generated by Corvane at "
                                "line number 120\r\rreport.txt\r\rFile not found"));

        ScriptedDialogs dialogs;
        bool aborted = false;
        dialogs.answer(DialogAnswer::Retry)
            .answer(DialogAnswer::Ignore)
            .answer(DialogAnswer::Abort);
        // `ReportError` returns true for Retry and false for Ignore, and neither answer calls the
        // abort callback.
        QVERIFY(ReportError(dialogs, QStringLiteral("X"), e, {}, [&] { aborted = true; }));
        QVERIFY(!ReportError(dialogs, QStringLiteral("X"), e, {}, [&] { aborted = true; }));
        QVERIFY(!aborted);
        // Only Abort calls the callback; the return value is not checked for this answer.
        ReportError(dialogs, QStringLiteral("X"), e, {}, [&] { aborted = true; });
        QVERIFY(aborted);
        // The first recorded message shows the box's fixed title, its Critical icon and its
        // three-button set.
        const MessageRequest m = dialogs.messages()[0];
        QCOMPARE(m.title, QStringLiteral("Corvane"));
        QCOMPARE(m.icon, MessageIcon::Critical);
        QCOMPARE(m.buttons, DialogButtons::AbortRetryIgnore);
    }

    void printableText() {
        // Tab, DEL, byte 1 and byte 255 become their decimal codes in braces, while space and '~'
        // are kept. Byte 0xFF gives {255}, not a negative number, so bytes are read as unsigned.
        QCOMPARE(PrintableText(std::string("AB\tC\x7f~ \x01")), std::string("AB{9}C{127}~ {1}"));
        QCOMPARE(PrintableText(std::string("\xff")), std::string("{255}"));
        // The QString overload follows the same rule: CR and LF become {13}{10}, and an empty
        // string stays empty.
        QCOMPARE(PrintableText(QStringLiteral("10.0.0.1\r\n")), QStringLiteral("10.0.0.1{13}{10}"));
        QCOMPARE(PrintableText(QString()), QString());
    }

    void destroyedWithChildWindowsOpen() {
        // The window area activates the next child as each one goes; nothing of the main
        // window may run by then (the sanitizer build catches any slot that still does).
        Shell shell(50);
        ShowHexDumpWindow(*shell.window);
        OpenFakeForm(*shell.window, QStringLiteral("frmOne"));
        OpenFakeForm(*shell.window, QStringLiteral("frmTwo"));
        shell.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.window.get(), kWindowWaitMs));
        // Resetting the owner destroys the main window while three children are still open; the
        // test passes if nothing crashes during that teardown.
        shell.window.reset();
        QVERIFY(!shell.window);
    }

  private:
    // The test reads this store directly to check the geometry the main window saves on exit.
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
