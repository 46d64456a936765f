// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader hears in every window: labels say the words they show, drop-down lists
// say what they choose, channel lists take typed channel numbers, and the arrow keys move
// through grids of check boxes.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include "app/ui/about_dialog.h"
#include "app/ui/help_window.h"
#include "app/ui/splash_window.h"
#include "app/ui/start_panel.h"
#include "app/ui/target_dialog.h"
#include "history/ui/key_history.h"
#include "keyimage/ui/checksum_dialog.h"
#include "keyimage/ui/hex_dump_window.h"
#include "link/ui/comm_box.h"
#include "link/ui/key_link.h"
#include "link/ui/open_port_window.h"
#include "link/ui/practice_window.h"
#include "link/ui/production_window.h"
#include "params/ui/parameter_form.h"
#include "params/ui/parameter_forms.h"
#include "reports/ui/report_commands.h"
#include "ui_test_support.h"
#include "wizard/ui/wizard_window.h"

using namespace corvane;
using namespace corvane::test;

namespace {

QString ScreenReaderName(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Every window a technician meets on one target, open at once: all forms, the hex view, the
// port window, the port settings, production mode, the wizard, the practice programmer's
// window and the help window.
struct AllWindows {
    Shell shell;
    KeyLink* link;
    std::vector<std::unique_ptr<QWidget>> own;

    explicit AllWindows(int model) : shell(model, 1, true) {
        InstallParameterForms(*shell.window);
        InstallReportCommands(*shell.window);
        link = InstallKeyOperations(*shell.window);
        OpenAllForms(*shell.window);
        if (model == 41) OpenParameterForm(*shell.window, "frmVtrCurrentSense");
        if (model == 50) OpenParameterForm(*shell.window, "frmVtr2SpecialFunction");
        shell.window->mnuDatakeyBuffer_Click();
        auto* port = new OpenPortWindow(*link, shell.window.get());
        port->findChild<QLabel*>(QStringLiteral("lblStatus"))
            ->setText(QStringLiteral("Found Data Key Programmer on Comm Port 1"));
        own.emplace_back(port);
        own.emplace_back(new CommBox(*link, shell.window.get()));
        own.emplace_back(new ProductionWindow(*link, shell.window.get()));
        own.emplace_back(new WizardWindow(*shell.window));
        own.emplace_back(new SplashWindow(QStringLiteral("VTR-316"), QStringLiteral("Maker")));
        own.emplace_back(new AboutDialog(AboutInfo{QStringLiteral("VTR-316"), true, 0x12, 0x34},
                                         shell.window.get()));
        own.emplace_back(new TargetDialog(model, shell.window.get()));
        own.emplace_back(new ChecksumDialog(shell.state.KeyBuffer(), shell.window.get()));
        own.emplace_back(new PracticeWindow(*InstallPracticeProgrammer(*link)));
        own.emplace_back(new HelpWindow);
        // The buffer report, a report window.
        if (QAction* report = shell.window->action(QStringLiteral("mnuFileDisplayBuffer")))
            report->trigger();
    }
    ~AllWindows() {
        // Owned windows go before the main window they belong to.
        own.clear();
    }
    template <class T>
    QList<T*> all() const {
        QList<T*> found = shell.window->findChildren<T*>();
        for (const auto& w : own) {
            if (w->parent() != shell.window.get()) found += w->findChildren<T*>();
        }
        return found;
    }
};

// Every name in the accessibility tree under `iface`, as a screen reader walks it.
void TreeNames(QAccessibleInterface* iface, QStringList& names, int depth = 0) {
    if (!iface || depth > 40) return;
    names << iface->text(QAccessible::Name);
    for (int i = 0; i < iface->childCount(); ++i) TreeNames(iface->child(i), names, depth + 1);
}

// The access-key letters of the controls in `window` (its own, not those of windows inside it),
// each with the controls that carry it.
QMap<QChar, QStringList> AccessKeys(QWidget* window) {
    QMap<QChar, QStringList> keys;
    auto add = [&keys](const QString& text, const QObject* who) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty()) return;
        keys[QChar(key[0].key()).toUpper()] << who->objectName() + QLatin1Char(' ') + text;
    };
    auto belongs = [window](QWidget* w) {
        for (QWidget* p = w; p && p != window; p = p->parentWidget()) {
            if (!p->isVisibleTo(window) || qobject_cast<QMdiSubWindow*>(p) || p->isWindow())
                return false;
        }
        return true;
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (belongs(b)) add(b->text(), b);
    for (QLabel* l : window->findChildren<QLabel*>())
        if (belongs(l) && l->buddy()) add(l->text(), l);
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        if (belongs(g) && g->isCheckable()) add(g->title(), g);
    for (QTabBar* t : window->findChildren<QTabBar*>()) {
        if (!belongs(t)) continue;
        for (int i = 0; i < t->count(); ++i) add(t->tabText(i), t);
    }
    return keys;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void labelsSayWhatTheyShow_data() {
        QTest::addColumn<int>("model");
        QTest::newRow("Vtr") << 41;
        QTest::newRow("Vtr2") << 50;
        QTest::newRow("Rpn") << 8;
    }
    // A label's accessible name would replace its words: a label with words has none, and a
    // screen reader hears the words ("Found Data Key Programmer on Comm Port 1").
    void labelsSayWhatTheyShow() {
        QFETCH(int, model);
        AllWindows w(model);
        int withWords = 0;
        for (QLabel* label : w.all<QLabel>()) {
            if (label->text().isEmpty()) continue;
            ++withWords;
            const QString where = label->objectName() + QStringLiteral(" in ") +
                                  label->window()->objectName() + QStringLiteral(": ") +
                                  label->text();
            QVERIFY2(label->accessibleName().isEmpty(), qPrintable(where));
            QVERIFY2(!ScreenReaderName(label).isEmpty(), qPrintable(where));
        }
        QVERIFY(withWords > 50);
        auto* status = w.own[0]->findChild<QLabel*>(QStringLiteral("lblStatus"));
        QCOMPARE(ScreenReaderName(status),
                 QStringLiteral("Found Data Key Programmer on Comm Port 1"));
        QCOMPARE(status->accessibleDescription(), QStringLiteral("Status"));
    }

    void listsSayWhatTheyChoose_data() { labelsSayWhatTheyShow_data(); }
    // A drop-down list is announced by what it chooses, not by its value alone.
    void listsSayWhatTheyChoose() {
        QFETCH(int, model);
        AllWindows w(model);
        QSet<QString> named;
        for (QComboBox* list : w.all<QComboBox>()) {
            const QString name = ScreenReaderName(list);
            const QString where = list->objectName() + QStringLiteral(": ") + name;
            QVERIFY2(!name.isEmpty(), qPrintable(where));
            QVERIFY2(name != list->currentText(), qPrintable(where));
            named << name;
        }
        if (model != 8) {
            QVERIFY(named.contains(QStringLiteral("FYA #1 Protected Channel")));
        }
    }

    void typingAChannelNumberSelectsIt_data() {
        QTest::addColumn<bool>("labels");
        QTest::newRow("numbers") << false;
        QTest::newRow("phase/ped labels") << true;
    }
    // "13" in a channel list selects channel 13, "None" lists included; a number with no
    // channel starts again from the last digit; a pause starts a new number.
    void typingAChannelNumberSelectsIt() {
        QFETCH(bool, labels);
        Shell shell(41);
        shell.state.options.PhasePedLabels = labels;
        InstallParameterForms(*shell.window);
        shell.window->activateWindow();
        ParameterForm* f = OpenParameterForm(*shell.window, "frmVtrFYA");
        auto* withNone = f->findChild<QComboBox*>(QStringLiteral("cmbGAchannel(0)"));
        auto* plain = f->findChild<QComboBox*>(QStringLiteral("cmbOLPchannel(0)"));
        QVERIFY(withNone && plain);
        QTest::keyClicks(withNone, QStringLiteral("13"));
        QCOMPARE(withNone->currentIndex(), 13);
        QTest::keyClicks(plain, QStringLiteral("13"));
        QCOMPARE(plain->currentIndex(), 12);
        QTest::keyClicks(plain, QStringLiteral("4"));  // 134 is no channel: 4
        QCOMPARE(plain->currentIndex(), 3);
        QTest::keyClicks(plain, QStringLiteral("0"));  // 40 is none either: 0 is none
        QCOMPARE(plain->currentIndex(), 3);
        // The typed text has to go stale: here the wait itself is what is tested.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::keyClicks(plain, QStringLiteral("2"));
        QCOMPARE(plain->currentIndex(), 1);
        // Lists of other things keep Qt's own type-ahead: "9" goes to an entry starting with 9
        // when the list has one, and leaves a list without one (or a disabled list) where it was.
        ParameterForm* unit = OpenParameterForm(*shell.window, "frmVtrUnitData");
        for (QComboBox* list : unit->findChildren<QComboBox*>()) {
            const int before = list->currentIndex();
            const bool hasNine =
                list->isEnabled() && list->findText(QStringLiteral("9"), Qt::MatchStartsWith) >= 0;
            QTest::keyClicks(list, QStringLiteral("9"));
            if (hasNine)
                QVERIFY2(list->currentText().startsWith(QLatin1Char('9')),
                         qPrintable(list->objectName()));
            else
                QCOMPARE(list->currentIndex(), before);
        }
    }

    void arrowsMoveThroughAGrid_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("array");
        QTest::newRow("Vtr permissives") << 41 << "frmVtrPermissives"
                                         << "chkCh";
        QTest::newRow("Rpn permissives") << 8 << "frmRpnPermissives"
                                         << "chkCh";
        QTest::newRow("Vtr lack of signal") << 41 << "frmVtrLOS"
                                            << "chkEnableCh";
        QTest::newRow("Vtr2 clearance") << 50 << "frmVtr2Clearance"
                                        << "chkEnableCh";
    }
    // The arrow keys go to the box above, below, left and right on the screen, and stay at the
    // grid's edge.
    void arrowsMoveThroughAGrid() {
        QFETCH(int, model);
        QFETCH(QString, form);
        QFETCH(QString, array);
        Shell shell(model);
        InstallParameterForms(*shell.window);
        shell.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.window.get(), kWindowWaitMs));
        ParameterForm* f = OpenParameterForm(*shell.window, form.toStdString());
        QList<QCheckBox*> boxes;
        for (QCheckBox* b : f->findChildren<QCheckBox*>())
            if (b->objectName().startsWith(array + QLatin1Char('(')) && b->isVisibleTo(f) &&
                b->isEnabled())
                boxes << b;
        QVERIFY(boxes.size() > 8);
        auto at = [f](QWidget* w) { return QRect(w->mapTo(f, QPoint(0, 0)), w->size()); };
        // Every box: each arrow lands on a box whose place lies that way, or stays at an edge
        // where no box lies that way.
        for (QCheckBox* from : boxes) {
            for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
                from->setFocus();
                QTest::keyClick(from, Qt::Key(key));
                QWidget* now = QApplication::focusWidget();
                QVERIFY(now);
                const QRect a = at(from);
                const QRect b = at(now);
                const QString where =
                    from->objectName() + QStringLiteral(" key %1 -> ").arg(key) + now->objectName();
                if (now == from) {
                    for (QCheckBox* other : boxes) {
                        const QRect o = at(other);
                        const bool sameRow = o.top() <= a.bottom() && o.bottom() >= a.top();
                        const bool sameColumn = o.left() <= a.right() && o.right() >= a.left();
                        const bool beyond =
                            (key == Qt::Key_Left && sameRow && o.center().x() < a.center().x()) ||
                            (key == Qt::Key_Right && sameRow && o.center().x() > a.center().x()) ||
                            (key == Qt::Key_Up && sameColumn && o.center().y() < a.center().y()) ||
                            (key == Qt::Key_Down && sameColumn && o.center().y() > a.center().y());
                        QVERIFY2(!beyond, qPrintable(where + QStringLiteral(" missed ") +
                                                     other->objectName()));
                    }
                    continue;
                }
                QVERIFY2(qobject_cast<QCheckBox*>(now), qPrintable(where));
                switch (key) {
                    case Qt::Key_Left:
                        QVERIFY2(b.center().x() < a.center().x() && b.top() <= a.bottom() &&
                                     b.bottom() >= a.top(),
                                 qPrintable(where));
                        break;
                    case Qt::Key_Right:
                        QVERIFY2(b.center().x() > a.center().x() && b.top() <= a.bottom() &&
                                     b.bottom() >= a.top(),
                                 qPrintable(where));
                        break;
                    case Qt::Key_Up:
                        QVERIFY2(b.center().y() < a.center().y() && b.left() <= a.right() &&
                                     b.right() >= a.left(),
                                 qPrintable(where));
                        break;
                    default:
                        QVERIFY2(b.center().y() > a.center().y() && b.left() <= a.right() &&
                                     b.right() >= a.left(),
                                 qPrintable(where));
                        break;
                }
            }
        }
    }

    // Every window is heard: the start panel through the window area, the text of every
    // report window by a name, toolbar buttons in words, production mode's lamps with whether
    // they are lit, and the practice and help windows as windows.
    void everyWindowIsHeard() {
        {
            // The start panel shows while no child window is open.
            Shell shell(50);
            StartPanel* panel = InstallStartPanel(*shell.window);
            shell.window->show();
            QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), kWindowWaitMs);
            QStringList names;
            TreeNames(QAccessible::queryAccessibleInterface(shell.window.get()), names);
            for (const char* start : {"Start", "New Key", "Open Key File...", "Setup Wizard..."})
                QVERIFY2(names.contains(QLatin1String(start)), start);
        }
        AllWindows w(50);
        MainWindow& main = *w.shell.window;
        main.action(QStringLiteral("mnuParameterCheck"))->trigger();

        QStringList texts;
        for (const char* window : {"frmLog", "frmReport", "frmKeyDump"}) {
            QWidget* child = main.findChildWindow(QLatin1String(window));
            QVERIFY2(child, window);
            QWidget* box = child->findChild<QWidget*>(
                QLatin1String(window) == QLatin1String("frmKeyDump") ? "txtKeyContents" : "txtLog");
            texts << ScreenReaderName(box);
        }
        QCOMPARE(texts, (QStringList{"Parameter check log", "Data buffer report",
                                     "Data key buffer in hexadecimal"}));

        QStringList buttons;
        for (QToolButton* b : main.findChild<QToolBar*>("tbToolBar")->findChildren<QToolButton*>())
            if (b->defaultAction()) buttons << ScreenReaderName(b);
        for (const char* name :
             {"Verify Data Key", "Read Data Key", "Write Data Key", "Check Parameters"})
            QVERIFY2(buttons.contains(QLatin1String(name)), qPrintable(buttons.join(", ")));

        ProductionWindow* production = nullptr;
        for (const auto& own : w.own)
            if (auto* p = qobject_cast<ProductionWindow*>(own.get())) production = p;
        QVERIFY(production);
        auto* ready = const_cast<StatusLamp*>(production->lamp(ProductionWindow::kReady));
        QAccessibleInterface* lamp = QAccessible::queryAccessibleInterface(ready);
        QCOMPARE(lamp->role(), QAccessible::Indicator);
        QCOMPARE(lamp->text(QAccessible::Name), QStringLiteral("Ready lamp"));
        QCOMPARE(lamp->text(QAccessible::Value), QStringLiteral("lit"));
        QVERIFY(lamp->state().checked);
        ready->setLit(false);
        QCOMPARE(lamp->text(QAccessible::Value), QStringLiteral("unlit"));
        QVERIFY(!lamp->state().checked);

        int windows = 0;
        for (const auto& own : w.own) {
            if (!qobject_cast<PracticeWindow*>(own.get()) && !qobject_cast<HelpWindow*>(own.get()))
                continue;
            ++windows;
            QCOMPARE(QAccessible::queryAccessibleInterface(own.get())->role(), QAccessible::Window);
        }
        QCOMPARE(windows, 2);
    }

    void accessKeysNeverClash_data() { labelsSayWhatTheyShow_data(); }
    // Alt with a letter reaches one control of the window. The windows that are ours alone
    // (the history, the start panel) also leave every letter of the menu bar to the menu bar;
    // the parameter forms press their own buttons before the menu bar sees the key.
    void accessKeysNeverClash() {
        QFETCH(int, model);
        AllWindows w(model);
        MainWindow& main = *w.shell.window;
        InstallKeyHistory(main);
        main.action(QStringLiteral("mnuFileHistory"))->trigger();
        StartPanel* start = InstallStartPanel(main);
        QSet<QChar> menuKeys;
        for (QAction* a : main.menuBar()->actions()) {
            const QKeySequence key = QKeySequence::mnemonic(a->text());
            if (!key.isEmpty()) menuKeys << QChar(key[0].key()).toUpper();
        }
        QVERIFY(menuKeys.contains(QLatin1Char('F')) && menuKeys.contains(QLatin1Char('W')));
        QList<QWidget*> windows{start};
        QList<QWidget*> ours{start};
        for (QWidget* child : main.childWindows()) {
            windows << child;
            if (child->objectName() == QLatin1String("frmHistory")) ours << child;
        }
        QCOMPARE(ours.size(), 2);
        for (const auto& own : w.own) windows << own.get();
        for (QWidget* window : windows) {
            const QMap<QChar, QStringList> keys = AccessKeys(window);
            for (auto it = keys.begin(); it != keys.end(); ++it) {
                const QString where = window->objectName() + QStringLiteral(": ") +
                                      it.value().join(QStringLiteral(", "));
                QVERIFY2(it.value().size() == 1, qPrintable(where));
                if (ours.contains(window))
                    QVERIFY2(!menuKeys.contains(it.key()), qPrintable(where));
            }
        }
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
