// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop habits of the main window: File > Recent Key Files with its settings, key files
// dropped on the window, and the status bar's word after a form's save.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <map>

#include "app/ui/recent_files.h"
#include "app/ui/start_panel.h"
#include "keyimage/defaults.h"
#include "keyimage/ui/desktop_habits.h"
#include "keyimage/ui/key_file_commands.h"
#include "params/ui/parameter_form.h"
#include "params/ui/parameter_forms.h"
#include "reports/ui/report_commands.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

QMenu* RecentMenu(MainWindow& w) {
    return w.findChild<QMenu*>(QStringLiteral("mnuFileRecentMenu"));
}

QStringList Entries(MainWindow& w) {
    QStringList out;
    for (QAction* a : RecentMenu(w)->actions()) out << a->text();
    return out;
}

// The parameter form a control belongs to.
QWidget* FormOfWidget(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<ParameterForm*>(p)) return p;
    return nullptr;
}

void Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

}  // namespace

class DesktopHabitsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    // Newest first, eight at most, each once, kept as "File1".."File8" across runs.
    void theListKeepsTheEightNewest() {
        RecentFiles recent;
        QSignalSpy changed(&recent, &RecentFiles::changed);
        QStringList paths;
        for (int i = 1; i <= 10; ++i) {
            paths << dir_.filePath(QStringLiteral("k%1.key").arg(i));
            recent.add(paths.last());
        }
        QCOMPARE(changed.size(), 10);
        QCOMPARE(recent.files().size(), 8);
        QCOMPARE(recent.files().first(), paths[9]);
        QCOMPARE(recent.files().last(), paths[2]);
        recent.add(paths[5]);
        QCOMPARE(recent.files().first(), paths[5]);
        QCOMPARE(recent.files().count(paths[5]), 1);
        recent.add(paths[5]);  // already first: nothing changes
        QCOMPARE(changed.size(), 11);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(settings_->value(QStringLiteral("RecentFiles/File%1").arg(i + 1)),
                     recent.files()[i]);
        recent.remove(paths[9]);
        QCOMPARE(recent.files().size(), 7);
        QVERIFY(!settings_->contains(QStringLiteral("RecentFiles/File8")));
        RecentFiles again;
        QCOMPARE(again.files(), recent.files());
    }

    // Open and Save As put the file first; the menu lists it, and choosing it opens it.
    void openedAndSavedFilesAreListed() {
        Shell shell(50);
        InstallDesktopHabits(*shell.window);
        QVERIFY(!RecentMenu(*shell.window)->menuAction()->isEnabled());
        const QString a = WriteBytes(dirHolder_, "a.key", Bytes(MakeDefaultBuffer(50, 1)));
        QVERIFY(OpenKeyFileAt(*shell.window, a));
        QCOMPARE(shell.state.KeyFileName(), a);
        const QString b = dir_.filePath(QStringLiteral("b.key"));
        shell.dialogs.answerFile(b);
        QVERIFY(SaveKeyFileAsCommand(*shell.window));
        QCOMPARE(RecentFilesOf(*shell.window)->files(), (QStringList{b, a}));
        QVERIFY(RecentMenu(*shell.window)->menuAction()->isEnabled());
        QCOMPARE(Entries(*shell.window), (QStringList{"&1 " + b, "&2 " + a}));
        RecentMenu(*shell.window)->actions()[1]->trigger();
        QCOMPARE(shell.state.KeyFileName(), a);
        QCOMPARE(RecentFilesOf(*shell.window)->files().first(), a);
        QVERIFY(shell.dialogs.messages().empty());
    }

    // The start panel shows the same list and opens a file from it as the menu does.
    void theStartPanelListsAndOpensRecentFiles() {
        Shell shell(50);
        StartPanel* panel = InstallStartPanel(*shell.window);
        RecentFiles* recent = InstallDesktopHabits(*shell.window);
        ConnectStartPanel(*shell.window, *panel, *recent);
        const QString a = WriteBytes(dirHolder_, "a.key", Bytes(MakeDefaultBuffer(50, 1)));
        recent->add(a);
        QCOMPARE(panel->recentFiles(), (QStringList{a}));
        emit panel->recentFileChosen(a);
        QCOMPARE(shell.state.KeyFileName(), a);
        const QString gone = dir_.filePath(QStringLiteral("gone.key"));
        recent->add(gone);
        shell.dialogs.answer(DialogAnswer::Ok);
        emit panel->recentFileChosen(gone);
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QCOMPARE(panel->recentFiles(), (QStringList{a}));
    }

    // A listed file that has gone: a message, and it leaves the list; the image stays.
    void aMissingFileLeavesTheList() {
        Shell shell(50);
        RecentFiles* recent = InstallDesktopHabits(*shell.window);
        const QString gone = dir_.filePath(QStringLiteral("gone.key"));
        recent->add(gone);
        const KeyImage before = shell.state.KeyBuffer();
        shell.dialogs.answer(DialogAnswer::Ok);
        RecentMenu(*shell.window)->actions()[0]->trigger();
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QVERIFY(shell.dialogs.messages()[0].text.contains(gone));
        QVERIFY(recent->files().isEmpty());
        QVERIFY(shell.state.KeyBuffer() == before);
        QVERIFY(!settings_->contains(QStringLiteral("RecentFiles/File1")));
    }

    // A listed path that is there but no key file is refused in the words a dropped one gets,
    // not as a file that has gone.
    void aListedPathThatIsNoFileIsRefusedAsADroppedOne_data() { AddNotAFileRows(); }
    void aListedPathThatIsNoFileIsRefusedAsADroppedOne() {
        QFETCH(QString, kind);
        const QString path = MakeNotAFile(kind, dirHolder_.path());
        QVERIFY(!path.isEmpty());
        Shell shell(50);
        RecentFiles* recent = InstallDesktopHabits(*shell.window);
        recent->add(path);
        const KeyImage before = shell.state.KeyBuffer();
        const QString refused = QStringLiteral("Can't open file: ") + path +
                                QStringLiteral("\r\n\r\nThis is a ") + kind +
                                QStringLiteral(", not a key file.");
        shell.dialogs.answer(DialogAnswer::Ok);
        RecentMenu(*shell.window)->actions()[0]->trigger();
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QCOMPARE(shell.dialogs.messages()[0].text, refused);
        shell.dialogs.answer(DialogAnswer::Ok);
        Drop(shell.window.get(), {QUrl::fromLocalFile(path)});
        QTRY_COMPARE_WITH_TIMEOUT(shell.dialogs.messages().size(), std::size_t{2}, kWindowWaitMs);
        QCOMPARE(shell.dialogs.messages()[1].text, refused);
        QVERIFY(shell.state.KeyBuffer() == before);
        QCOMPARE(shell.state.KeyFileName(), kUnsavedFileName);
    }

    // An "&" in a file's name is part of the name, not an access key, in the menu and on the
    // start panel.
    void anAmpersandInAFileNameShowsAsItIs() {
        Shell shell(50);
        StartPanel* panel = InstallStartPanel(*shell.window);
        RecentFiles* recent = InstallDesktopHabits(*shell.window);
        ConnectStartPanel(*shell.window, *panel, *recent);
        const QString a = WriteBytes(dirHolder_, "&New.key", Bytes(MakeDefaultBuffer(50, 1)));
        recent->add(a);
        QCOMPARE(Entries(*shell.window), (QStringList{"&1 " + QString(a).replace("&", "&&")}));
        auto* button = panel->findChild<QPushButton*>(QStringLiteral("cmdRecentFile(0)"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("&&New.key"));
        QCOMPARE(button->accessibleName(), QStringLiteral("&New.key"));
        // Alt+N stays New Key's alone.
        QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());
        button->click();
        QCOMPARE(shell.state.KeyFileName(), a);
    }

    // Opening from the list or by dropping asks what File > Open asks.
    void recentAndDroppedFilesAskFirst() {
        Shell shell(50);
        RecentFiles* recent = InstallDesktopHabits(*shell.window);
        const QString a = WriteBytes(dirHolder_, "a.key", Bytes(MakeDefaultBuffer(50, 1)));
        recent->add(a);
        shell.state.setBufferModified(true);
        const KeyImage before = shell.state.KeyBuffer();
        shell.dialogs.answer(DialogAnswer::No);
        RecentMenu(*shell.window)->actions()[0]->trigger();
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QVERIFY(
            shell.dialogs.messages()[0].text.endsWith(QStringLiteral("Continue opening file?")));
        QCOMPARE(shell.state.KeyFileName(), kUnsavedFileName);

        shell.dialogs.answer(DialogAnswer::Yes);
        Drop(shell.window.get(), {QUrl::fromLocalFile(a)});
        QTRY_COMPARE_WITH_TIMEOUT(shell.state.KeyFileName(), a, kWindowWaitMs);
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{2});
        QVERIFY(!shell.state.BufferModified());
        Q_UNUSED(before);
    }

    // Things that are not local files are not taken.
    void onlyLocalFilesMayBeDropped() {
        Shell shell(50);
        InstallDesktopHabits(*shell.window);
        QMimeData data;
        data.setUrls({QUrl(QStringLiteral("https://example.org/a.key"))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(shell.window.get(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    // After a form's save the status bar says what was saved, for a few seconds.
    void aSaveIsReported() {
        Shell shell(41);
        InstallParameterForms(*shell.window);
        ParameterForm* f = OpenParameterForm(*shell.window, "frmVtrClearance");
        QVERIFY(f);
        f->cmdSavetoBuffer_Click();
        auto* notice = shell.window->findChild<QLabel*>(QStringLiteral("lblNotice"));
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("Clearance saved to the Data Key buffer"));
        auto* timer = notice->findChild<QTimer*>(QStringLiteral("tmrNotice"));
        QVERIFY(timer->isActive());
        QVERIFY(timer->interval() >= 2000);
        // The panels keep their texts meanwhile.
        QVERIFY(shell.window->statusPanel(3)->isVisible());
        QVERIFY(shell.window->statusPanel(3)->text().startsWith(QStringLiteral("Target = ")));
    }

    // Ctrl+F4 closes the active child window of every kind, Escape each window that has no
    // Close button of its own; neither closes another window.
    void childWindowsCloseFromTheKeyboard() {
        Shell shell(41);
        InstallParameterForms(*shell.window);
        InstallReportCommands(*shell.window);
        shell.window->show();
        shell.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.window.get(), kWindowWaitMs));
        QCOMPARE(CloseChildWindowsByKey(
                     *shell.window,
                     {"frmVtrClearance", "frmVtrUnitData", "frmLog", "frmReport", "frmKeyDump"},
                     Qt::CTRL | Qt::Key_F4),
                 QStringList());
        QCOMPARE(CloseChildWindowsByKey(*shell.window, {"frmLog", "frmReport", "frmKeyDump"},
                                        QKeyCombination(Qt::Key_Escape)),
                 QStringList());
    }

    // Ctrl+V, Ctrl+R, Ctrl+W and Ctrl+P reach the Datakey commands from every child window,
    // a text box with the focus included; a child still closes by its frame's Close.
    void programShortcutsWinInChildWindows() {
        Shell shell(41);
        InstallParameterForms(*shell.window);
        std::map<QString, int> ran;
        for (const char* name :
             {"mnuDatakeyVerify", "mnuDatakeyRead", "mnuDatakeyWrite", "mnuProductionMode"}) {
            const QString n = QString::fromLatin1(name);
            QVERIFY(shell.window->setCommand(n, [&ran, n] { ++ran[n]; }));
        }
        shell.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.window.get(), kWindowWaitMs));
        ParameterForm* unit = OpenParameterForm(*shell.window, "frmVtrUnitData");
        ParameterForm* grid = OpenParameterForm(*shell.window, "frmVtrClearance");
        shell.window->mnuDatakeyBuffer_Click();
        struct Case {
            QWidget* focus;
            const char* what;
        };
        auto* box = unit->findChild<QLineEdit*>();
        auto* check = grid->findChild<QCheckBox*>();
        QVERIFY(box && check);
        const Case cases[] = {{box, "text box"}, {check, "check box"}};
        for (const Case& c : cases) {
            shell.window->mdiArea()->setActiveSubWindow(MainWindow::frameOf(FormOfWidget(c.focus)));
            c.focus->setFocus();
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), c.focus, kWindowWaitMs);
            ran.clear();
            for (Qt::Key k : {Qt::Key_V, Qt::Key_R, Qt::Key_W, Qt::Key_P})
                QTest::keyClick(c.focus, k, Qt::ControlModifier);
            QCOMPARE(ran[QStringLiteral("mnuDatakeyVerify")], 1);
            QCOMPARE(ran[QStringLiteral("mnuDatakeyRead")], 1);
            QCOMPARE(ran[QStringLiteral("mnuDatakeyWrite")], 1);
            QCOMPARE(ran[QStringLiteral("mnuProductionMode")], 1);
        }
        for (QMdiSubWindow* sub : shell.window->mdiArea()->subWindowList()) {
            QAction* close = nullptr;
            for (QAction* a : sub->systemMenu()->actions())
                if (a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) ==
                    QLatin1String("Close"))
                    close = a;
            QVERIFY(close);
            QVERIFY(!close->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)));
            // Ctrl+F4 is the main window's, which closes the active child; the item shows it.
            QVERIFY(close->text().endsWith(QStringLiteral("\tCtrl+F4")));
        }
        // With its command disabled, Ctrl+V is the text box's paste again.
        shell.window->action(QStringLiteral("mnuDatakeyVerify"))->setEnabled(false);
        shell.window->mdiArea()->setActiveSubWindow(MainWindow::frameOf(unit));
        box->setFocus();
        ran.clear();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(ran[QStringLiteral("mnuDatakeyVerify")], 0);
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
    QTemporaryDir dirHolder_;
    QDir dir_{dirHolder_.path()};
};

QTEST_MAIN(DesktopHabitsTest)
#include "desktop_habits_test.moc"
