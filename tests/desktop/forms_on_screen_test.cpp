// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter forms on a real desktop: the main window maximised under a window manager,
// with the manager's frame and title bar, and every form of Open All Forms (and the forms that
// command leaves out) inside the screen with its buttons in reach; and the start panel's layout
// as its recent list changes. Runs on the X screen that run_in_desktop.sh starts with openbox.
#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/ui/start_panel.h"

#include "params/ui/parameter_form.h"
#include "params/ui/parameter_forms.h"
#include "reports/ui/report_commands.h"
#include "start_panel_layout.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

class FormsOnScreenTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void everyFormFits_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("Vtr") << 41 << QStringList{"frmVtrCurrentSense"};
        QTest::newRow("Vtr2") << 50 << QStringList{"frmVtr2SpecialFunction"};
        QTest::newRow("Rpn") << 8 << QStringList{};
    }
    void everyFormFits() {
        QFETCH(int, model);
        QFETCH(QStringList, extra);
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "runs on an X screen with a window manager");
        Shell shell(model, 1, true);
        InstallParameterForms(*shell.window);
        MainWindow& w = *shell.window;
        w.showMaximized();
        const QRect screen = w.screen()->geometry();
        // The manager maximises the window and puts its frame around it.
        QTRY_VERIFY_WITH_TIMEOUT(w.isMaximized() && w.frameGeometry() != w.geometry() &&
                                     screen.contains(w.frameGeometry()) &&
                                     w.frameGeometry().width() >= screen.width() - 8,
                                 30000);
        OpenAllForms(w);
        for (const QString& name : extra) OpenParameterForm(w, name.toStdString());
        QApplication::processEvents();
        QWidget* viewport = w.mdiArea()->viewport();
        const QRect area = viewport->rect();
        QVERIFY(screen.contains(QRect(viewport->mapToGlobal(QPoint(0, 0)), area.size())));
        int forms = 0;
        for (QMdiSubWindow* sub : w.mdiArea()->subWindowList()) {
            ++forms;
            const QString name = sub->widget()->objectName();
            QVERIFY2(area.contains(sub->geometry()),
                     qPrintable(name + QStringLiteral(" at %1,%2 %3x%4 in %5x%6")
                                           .arg(sub->x())
                                           .arg(sub->y())
                                           .arg(sub->width())
                                           .arg(sub->height())
                                           .arg(area.width())
                                           .arg(area.height())));
            for (const char* button : {"cmdSavetoBuffer", "cmdDefault", "cmdClose"}) {
                auto* b = sub->widget()->findChild<QPushButton*>(QString::fromLatin1(button));
                QVERIFY2(b && b->isVisible(), qPrintable(name + QLatin1Char(' ') + button));
                const QRect at(b->mapTo(viewport, QPoint(0, 0)), b->size());
                QVERIFY2(area.contains(at), qPrintable(name + QLatin1Char(' ') + button));
            }
        }
        QVERIFY(forms >= 6);
    }

    // Ctrl+F4 and Escape pressed with the window manager in charge of the focus: Ctrl+F4
    // closes the active child window of every kind, Escape the windows without a Close button.
    void childWindowsCloseFromTheKeyboard() {
        QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
        Shell shell(50);
        InstallParameterForms(*shell.window);
        InstallReportCommands(*shell.window);
        MainWindow& w = *shell.window;
        w.showMaximized();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w, 30000));
        QCOMPARE(
            CloseChildWindowsByKey(
                w, {"frmVtr2Clearance", "frmVtr2Permissives1", "frmLog", "frmReport", "frmKeyDump"},
                Qt::CTRL | Qt::Key_F4),
            QStringList());
        QCOMPARE(CloseChildWindowsByKey(w, {"frmLog", "frmReport", "frmKeyDump"},
                                        QKeyCombination(Qt::Key_Escape)),
                 QStringList());
    }

    // The start panel under the window manager, its recent list changed while it is shown (a
    // drop, a file that has gone): its entries and texts keep their places and heights.
    void theStartPanelKeepsItsLayout() {
        Shell shell(50);
        MainWindow& w = *shell.window;
        StartPanel* panel = InstallStartPanel(w);
        w.resize(1000, 640);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, kWindowWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), kWindowWaitMs);
        for (const QStringList& files : RecentListChanges()) {
            panel->setRecentFiles(files);
            SettleStartPanel();
            QTRY_COMPARE_WITH_TIMEOUT(StartPanelLayoutProblem(*panel), QString(), kWindowWaitMs);
            QVERIFY(w.mdiArea()->viewport()->rect().contains(panel->geometry()));
        }
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(FormsOnScreenTest)
#include "forms_on_screen_test.moc"
