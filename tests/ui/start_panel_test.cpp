// SPDX-License-Identifier: GPL-3.0-or-later
// The start panel in the empty window area: there while no child window is, its buttons do
// what the menu items do, and recent files come and go.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/ui/main_window.h"
#include "app/ui/start_panel.h"
#include "start_panel_layout.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// findChild returns null when no button has that name. The tests rely on this to check that a
// button is absent.
QPushButton* Button(StartPanel* panel, const QString& name) {
    return panel->findChild<QPushButton*>(name);
}

}  // namespace

class StartPanelTest : public QObject {
    Q_OBJECT
  private slots:
    // Each test function gets settings of its own, and they are dropped again in cleanup.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void showsOnlyWhileNoChildWindowIsOpen() {
        Shell shell(40);
        StartPanel* panel = InstallStartPanel(*shell.window);
        QCOMPARE(panel->objectName(), QStringLiteral("startPanel"));
        // The panel is only shown after events are processed, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), kWindowWaitMs);
        // In the middle of the window area.
        QWidget* viewport = shell.window->mdiArea()->viewport();
        // Centred means within one pixel, which allows for rounding an odd width difference.
        QTRY_VERIFY_WITH_TIMEOUT(
            qAbs(panel->geometry().center().x() - viewport->rect().center().x()) <= 1,
            kWindowWaitMs);
        QVERIFY(viewport->rect().contains(panel->geometry()));

        FakeForm* first = OpenFakeForm(*shell.window, QStringLiteral("frmFirst"));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), kWindowWaitMs);
        OpenFakeForm(*shell.window, QStringLiteral("frmSecond"));
        // Closing one of the two forms still leaves the frmSecond form open.
        MainWindow::frameOf(first)->close();
        // One window is still open: the panel stays away.
        QVERIFY(ProcessPostedEvents());
        QVERIFY(!panel->isVisible());
        // This closes the remaining form through the menu handler. With no child window left, the
        // panel comes back.
        shell.window->mnuWindowClose_Click();
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), kWindowWaitMs);

        // It follows the area's size.
        shell.window->resize(shell.window->width() + 200, shell.window->height() + 100);
        // After the resize the panel re-centres over the larger viewport.
        QTRY_VERIFY_WITH_TIMEOUT(
            qAbs(panel->geometry().center().x() - viewport->rect().center().x()) <= 1,
            kWindowWaitMs);
    }

    void buttonsTriggerTheMenuItems() {
        Shell shell(40);
        StartPanel* panel = InstallStartPanel(*shell.window);
        int wizardRuns = 0;
        // The wizard command is replaced by a counter, so clicking the button runs no real wizard.
        QVERIFY(shell.window->setCommand(QStringLiteral("mnuSetupWizard"), [&] { ++wizardRuns; }));
        struct Case {
            const char* button;
            const char* action;
            QString accessibleName;
        };
        const Case cases[] = {
            {"cmdStartNew", "mnuFileNew", QStringLiteral("New Key")},
            {"cmdStartOpen", "mnuFileOpen", QStringLiteral("Open Key File...")},
            {"cmdStartWizard", "mnuSetupWizard", QStringLiteral("Setup Wizard...")},
        };
        for (const Case& c : cases) {
            QPushButton* button = Button(panel, QString::fromLatin1(c.button));
            QVERIFY2(button, c.button);
            // Each button has to carry the menu item's name and a non-empty description.
            QCOMPARE(button->accessibleName(), c.accessibleName);
            QVERIFY(!button->accessibleDescription().isEmpty());
            QSignalSpy triggered(shell.window->action(QString::fromLatin1(c.action)),
                                 &QAction::triggered);
            // File Open asks for a file, so an empty answer is queued in advance. Pending answers
            // then reach 0 once it is consumed.
            if (QByteArray(c.action) == "mnuFileOpen") shell.dialogs.answerFile(QString());
            button->click();
            // Each button fires its own action exactly once, checked with a fresh spy for every
            // case.
            QCOMPARE(triggered.count(), 1);
        }
        QCOMPARE(wizardRuns, 1);
        QCOMPARE(shell.dialogs.pending(), std::size_t{0});
    }

    void recentFilesAreButtonsThatNameTheirPath() {
        Shell shell(40);
        StartPanel* panel = InstallStartPanel(*shell.window);
        // With no recent files, the caption stays hidden.
        QVERIFY(!panel->findChild<QWidget*>(QStringLiteral("lblRecentFiles"))->isVisibleTo(panel));
        QSignalSpy chosen(panel, &StartPanel::recentFileChosen);
        panel->setRecentFiles(
            {QStringLiteral("/keys/main-street.key"), QStringLiteral("/keys/old/elm.key")});
        QVERIFY(panel->findChild<QWidget*>(QStringLiteral("lblRecentFiles"))->isVisibleTo(panel));
        QPushButton* second = Button(panel, QStringLiteral("cmdRecentFile(1)"));
        QVERIFY(second);
        // The button text is the file name only. The full path appears only in the description and
        // the signal.
        QCOMPARE(second->text(), QStringLiteral("elm.key"));
        QCOMPARE(second->accessibleName(), QStringLiteral("elm.key"));
        QVERIFY(second->accessibleDescription().contains(QStringLiteral("/keys/old/elm.key")));
        second->click();
        QCOMPARE(chosen.count(), 1);
        // The signal carries the full path of the clicked entry, not its text.
        QCOMPARE(chosen.first().first().toString(), QStringLiteral("/keys/old/elm.key"));

        // A shorter list replaces the buttons; an empty one hides the caption again.
        panel->setRecentFiles({QStringLiteral("/keys/a.key")});
        QVERIFY(Button(panel, QStringLiteral("cmdRecentFile(0)")));
        // Buttons beyond the new list length are removed, not merely hidden.
        QVERIFY(!Button(panel, QStringLiteral("cmdRecentFile(1)")));
        panel->setRecentFiles({});
        QVERIFY(!Button(panel, QStringLiteral("cmdRecentFile(0)")));
        QVERIFY(!panel->findChild<QWidget*>(QStringLiteral("lblRecentFiles"))->isVisibleTo(panel));
    }

    // The list changes while the panel is shown (a drop, a file that has gone): the panel takes
    // the size its new contents need, nothing overlapping or cut.
    void keepsItsLayoutWhenTheListChangesWhileShown() {
        Shell shell(40);
        StartPanel* panel = InstallStartPanel(*shell.window);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), kWindowWaitMs);
        // SettleStartPanel also delivers deferred deletes, so buttons removed by a change are
        // really gone before the layout is checked.
        SettleStartPanel();
        // The layout is checked first with no recent files at all.
        QTRY_COMPARE_WITH_TIMEOUT(StartPanelLayoutProblem(*panel), QString(), kWindowWaitMs);
        for (const QStringList& files : RecentListChanges()) {
            panel->setRecentFiles(files);
            SettleStartPanel();
            QTRY_COMPARE_WITH_TIMEOUT(StartPanelLayoutProblem(*panel), QString(), kWindowWaitMs);
            if (!files.isEmpty()) {
                // The last entry's button has to be shown. For example, a list of three files
                // gives cmdRecentFile(2).
                QVERIFY(Button(panel, QStringLiteral("cmdRecentFile(%1)").arg(files.size() - 1))
                            ->isVisible());
            }
        }
        // The entry clicked is the one that leaves the list.
        QObject::connect(panel, &StartPanel::recentFileChosen, panel,
                         [panel] { panel->setRecentFiles({QStringLiteral("/keys/b.key")}); });
        Button(panel, QStringLiteral("cmdRecentFile(0)"))->click();
        SettleStartPanel();
        QTRY_COMPARE_WITH_TIMEOUT(StartPanelLayoutProblem(*panel), QString(), kWindowWaitMs);
        // The first button now belongs to the new list.
        QCOMPARE(Button(panel, QStringLiteral("cmdRecentFile(0)"))->text(),
                 QStringLiteral("b.key"));
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(StartPanelTest)
#include "start_panel_test.moc"
