// What a screen reader hears in every window: labels say the words they show, drop-down lists
// say what they choose, channel lists take typed channel numbers, and the arrow keys move
// through grids of check boxes.
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QScrollArea>
#include <QTest>

#include <memory>

#include "app/ui/about_dialog.h"
#include "app/ui/splash_window.h"
#include "app/ui/target_dialog.h"
#include "keyimage/ui/checksum_dialog.h"
#include "keyimage/ui/hex_dump_window.h"
#include "link/ui/comm_box.h"
#include "link/ui/key_link.h"
#include "link/ui/open_port_window.h"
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
// port window, the port settings, production mode and the wizard.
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
        QVERIFY(QTest::qWaitForWindowActive(shell.window.get()));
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

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
