// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter forms on a laptop screen, by keyboard and through the accessibility tree:
// size against a 1366x768 main window, access keys against the menu bar, tab order of the
// grids, accessible names, and the hidden Ethernet section of the VTR-316.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <map>
#include <set>

#include "form_test_support.h"
#include "keyimage/defaults.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// A maximised main window on a 1366x768 laptop screen: the desktop's panel and the window's
// title bar take about 48 pixels of the height.
constexpr QSize kLaptop(1366, 720);

struct FormCase {
    const char* row;
    int model;
    int type;
    int chMax;
    bool labels;
    const char* form;
    bool fitsWhole;  // shown without scrolling on the laptop screen
};

// Every form that exists, in each of the shapes the target and the options give it.
const FormCase kForms[] = {
    {"Vtr unit data", 41, 1, 32, false, "frmVtrUnitData", true},
    {"VTR-316 unit data", 40, 1, 32, false, "frmVtrUnitData", true},
    {"Vtr2 unit data", 50, 1, 32, false, "frmVtr2UnitData", true},
    {"Vtr2 unit data, 28 ch, labels", 51, 1, 28, true, "frmVtr2UnitData", true},
    {"Rpn unit data", 8, 1, 32, false, "frmRpnUnitData", true},
    {"7740R-ALT unit data", 7, 20, 32, false, "frmRpnUnitData", true},
    {"Vtr permissives", 41, 1, 32, false, "frmVtrPermissives", false},
    {"Vtr permissives, labels", 41, 1, 32, true, "frmVtrPermissives", false},
    {"Vtr2 permissives 1-16", 50, 1, 32, false, "frmVtr2Permissives1", false},
    {"Vtr2 permissives 1-16, labels", 50, 1, 32, true, "frmVtr2Permissives1", false},
    {"Vtr2 permissives 17-31", 50, 1, 32, false, "frmVtr2Permissives2", true},
    {"Rpn permissives", 8, 1, 32, false, "frmRpnPermissives", true},
    {"Vtr lack of signal", 41, 1, 32, false, "frmVtrLOS", true},
    {"Vtr lack of signal, labels", 41, 1, 32, true, "frmVtrLOS", true},
    {"Vtr2 lack of signal, labels", 50, 1, 32, true, "frmVtr2LOS", true},
    {"Vtr2 lack of signal, 28 ch", 51, 1, 28, false, "frmVtr2LOS", true},
    {"Vtr multiple input, labels", 41, 1, 32, true, "frmVtrMultiple", true},
    {"Vtr2 multiple input", 50, 1, 32, false, "frmVtr2Multiple", true},
    {"Vtr2 multiple input, labels", 51, 1, 32, true, "frmVtr2Multiple", true},
    {"Rpn dual indication", 8, 1, 32, false, "frmRpnMultiple", true},
    {"Vtr clearance", 40, 1, 32, false, "frmVtrClearance", true},
    {"Vtr clearance, labels", 41, 1, 32, true, "frmVtrClearance", true},
    {"Vtr2 clearance, labels", 50, 1, 32, true, "frmVtr2Clearance", true},
    {"Rpn clearance", 7, 20, 32, false, "frmRpnClearance", true},
    {"Vtr yellow disable, labels", 41, 1, 32, true, "frmVtrYellowDisable", true},
    {"Vtr2 yellow disable", 50, 1, 28, false, "frmVtr2YellowDisable", true},
    {"Vtr2 yellow disable, labels", 50, 1, 32, true, "frmVtr2YellowDisable", true},
    {"Rpn yellow disable", 8, 1, 32, true, "frmRpnYellowDisable", true},
    {"Vtr field check", 41, 1, 32, false, "frmVtrFieldCheck", true},
    {"Vtr field check, labels", 46, 1, 32, true, "frmVtrFieldCheck", true},
    {"Vtr2 field check, labels", 50, 1, 32, true, "frmVtr2FieldCheck", true},
    {"Rpn red fail", 8, 1, 32, false, "frmRpnRedFail", true},
    {"Rpn red fail, labels", 7, 1, 32, true, "frmRpnRedFail", true},
    {"Vtr virtual channels", 41, 1, 32, false, "frmVtrVirtual", true},
    {"Vtr2 virtual channels, labels", 50, 1, 32, true, "frmVtr2Virtual", true},
    {"Vtr2 virtual channels, 28 ch", 51, 1, 28, false, "frmVtr2Virtual", true},
    {"Vtr2 special functions", 50, 1, 32, false, "frmVtr2SpecialFunction", true},
    {"Vtr FYA", 41, 1, 32, false, "frmVtrFYA", true},
    {"Vtr FYA, labels", 41, 1, 32, true, "frmVtrFYA", true},
    {"Vtr2 FYA", 50, 1, 32, false, "frmVtr2FYA", true},
    {"Vtr2 FYA, 28 ch, labels", 51, 1, 28, true, "frmVtr2FYA", true},
    {"Vtr current sense", 41, 1, 32, false, "frmVtrCurrentSense", true},
    {"Vtr current sense, labels", 41, 1, 32, true, "frmVtrCurrentSense", true},
    {"Vtr2 current sense", 50, 1, 32, false, "frmVtr2CurrentSense", false},
    {"Vtr2 current sense, 28 ch, labels", 51, 1, 28, true, "frmVtr2CurrentSense", false},
};

void AddFormRows() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < static_cast<int>(std::size(kForms)); ++i) QTest::newRow(kForms[i].row) << i;
}

struct OpenCase {
    std::unique_ptr<FormShell> shell;
    ParameterForm* form = nullptr;
};

OpenCase Open(const FormCase& c, QSize screen = kLaptop) {
    OpenCase o;
    o.shell = std::make_unique<FormShell>(c.model, c.type, c.chMax, c.labels);
    o.shell->window->resize(screen);
    QApplication::processEvents();
    o.form = o.shell->open(c.form);
    // Scroll bars come and go with the layout's resize events.
    QApplication::processEvents();
    return o;
}

bool IsInput(QWidget* w) {
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QComboBox*>(w);
}

QString AccessibleNameOf(QWidget* w) {
    // On Linux Qt gives a drop-down list its value as name and links its label by relation;
    // the name the form gives it is what other platforms read.
    if (qobject_cast<QComboBox*>(w)) return w->accessibleName();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// "chkCh(12)" -> ("chkCh", 12); ("", -1) for names that are no array element.
std::pair<QString, int> ArrayElement(const QString& name) {
    const int open = name.indexOf(QLatin1Char('('));
    if (open <= 0 || !name.endsWith(QLatin1Char(')'))) return {QString(), -1};
    bool ok = false;
    const int index = name.mid(open + 1, name.size() - open - 2).toInt(&ok);
    return ok ? std::pair{name.left(open), index} : std::pair{QString(), -1};
}

// The controls Tab reaches in the form, in the order it reaches them.
QList<QWidget*> TabChain(QWidget* form) {
    QList<QWidget*> chain;
    QWidget* first = form->findChild<QPushButton*>(QStringLiteral("cmdClose"));
    for (QWidget* w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain()) {
        if (!form->isAncestorOf(w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(form)) chain << w;
    }
    chain << first;
    return chain;
}

// A key image for the hidden-Ethernet case: DHCP client on, no host name, and bits the form
// would write differently (spare flag bits, a lower-case letter after the host name's end).
KeyImage Vtr316Image() {
    KeyImage image = MakeDefaultBuffer(40, 1);
    image[256] = 0x7D;  // DHCP client, spare bits 2-6
    for (std::size_t i = 257; i <= 268; ++i) image[i] = static_cast<std::uint8_t>(i);
    image[269] = 0;  // blank host name
    image[270] = 'x';
    image[283] = '-';
    return image;
}

}  // namespace

class FormUsabilityTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    // Opened alone on the laptop screen, a form lies inside the window area with its three
    // buttons in view; what does not fit scrolls inside it, nothing else is cut off.
    void formsFitTheLaptopScreen_data() { AddFormRows(); }
    void formsFitTheLaptopScreen() {
        QFETCH(int, index);
        const FormCase& c = kForms[index];
        OpenCase o = Open(c);
        QWidget* viewport = o.shell->window->mdiArea()->viewport();
        QMdiSubWindow* frame = MainWindow::frameOf(o.form);
        // About 1366x640 for the child windows.
        QVERIFY(viewport->height() <= 645 && viewport->width() <= 1366);
        QVERIFY2(viewport->rect().contains(frame->geometry()),
                 qPrintable(QStringLiteral("frame %1x%2 in %3x%4")
                                .arg(frame->width())
                                .arg(frame->height())
                                .arg(viewport->width())
                                .arg(viewport->height())));
        for (const char* name : {"cmdSavetoBuffer", "cmdDefault", "cmdClose"}) {
            QAbstractButton* b = Button(o.form, QString::fromLatin1(name));
            QVERIFY(b->isVisible());
            const QRect inArea(b->mapTo(viewport, QPoint(0, 0)), b->size());
            QVERIFY2(viewport->rect().contains(inArea), name);
            QVERIFY2(frame->rect().contains(QRect(b->mapTo(frame, QPoint(0, 0)), b->size())), name);
        }
        auto* scroll = o.form->findChild<QScrollArea*>();
        QVERIFY(scroll);
        const bool scrolls =
            scroll->verticalScrollBar()->isVisible() || scroll->horizontalScrollBar()->isVisible();
        QCOMPARE(scrolls, !c.fitsWhole);
        // Every control can be scrolled into view.
        QVERIFY(scroll->widget()->width() >= scroll->widget()->sizeHint().width() ||
                scroll->horizontalScrollBar()->isVisible());
        QVERIFY(scroll->widget()->height() >= scroll->widget()->minimumSizeHint().height());

        // On a large screen the same form shows whole, at its natural size.
        OpenCase big = Open(c, QSize(1920, 1080));
        auto* bigScroll = big.form->findChild<QScrollArea*>();
        QVERIFY(!bigScroll->verticalScrollBar()->isVisible());
        QVERIFY(!bigScroll->horizontalScrollBar()->isVisible());
        QCOMPARE(big.form->size(), big.form->sizeHint());
    }

    // Open All Forms cascades the forms as they always did; each one that would reach past
    // the window area ends at its edge instead, its buttons in view.
    void cascadedFormsEndAtTheAreaEdge_data() {
        QTest::addColumn<int>("model");
        QTest::newRow("Vtr") << 41;
        QTest::newRow("Vtr2") << 50;
        QTest::newRow("Rpn") << 8;
    }
    void cascadedFormsEndAtTheAreaEdge() {
        QFETCH(int, model);
        FormShell shell(model);
        shell.window->resize(kLaptop);
        QApplication::processEvents();
        shell.window->action(QStringLiteral("mnuParametersAll"))->trigger();
        QApplication::processEvents();
        QWidget* viewport = shell.window->mdiArea()->viewport();
        QPoint previous(-1, -1);
        for (QWidget* form : shell.window->childWindows()) {
            QMdiSubWindow* frame = MainWindow::frameOf(form);
            QVERIFY2(viewport->rect().contains(frame->geometry()), qPrintable(form->objectName()));
            QVERIFY(frame->pos().x() > previous.x() && frame->pos().y() > previous.y());
            previous = frame->pos();
            QAbstractButton* close = Button(form, QStringLiteral("cmdClose"));
            QVERIFY(
                frame->rect().contains(QRect(close->mapTo(frame, QPoint(0, 0)), close->size())));
        }
    }

    // Alt+S, Alt+D and Alt+C press the form's buttons although the menu bar has "&Setup",
    // "&Datakey" and nothing under C; letters no button claims still open the menus.
    void accessKeysOfTheActiveFormWin() {
        FormShell shell(41);
        shell.window->resize(kLaptop);
        shell.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.window.get(), kWindowWaitMs));
        ParameterForm* form = shell.open("frmVtrUnitData");
        QLineEdit* userId = Box(form, QStringLiteral("txtUserID"));
        userId->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(userId->hasFocus(), kWindowWaitMs);

        userId->setText(QStringLiteral("NORTH"));
        QTest::keyClick(userId, Qt::Key_S, Qt::AltModifier);
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(shell.state.BufferModified());
        QCOMPARE(shell.state.KeyBuffer()[216], std::uint8_t('N'));
        QCOMPARE(userId->text(), QStringLiteral("NORTH"));  // the key typed nothing

        QTest::keyClick(userId, Qt::Key_D, Qt::AltModifier);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(userId->text(), QString());

        // "&File" has no button of the form under F: its menu opens.
        QTest::keyClick(userId, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), kWindowWaitMs);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("&File"));
        menu->close();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), kWindowWaitMs);

        userId->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(userId->hasFocus(), kWindowWaitMs);
        shell.dialogs.answer(DialogAnswer::Yes);  // drop the defaults
        QTest::keyClick(userId, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QTRY_VERIFY_WITH_TIMEOUT(!shell.window->findChildWindow(QStringLiteral("frmVtrUnitData")),
                                 kWindowWaitMs);
    }

    // Tab reaches the elements of every control array in index order, which is channel order
    // (pairs row by row in the matrices), and the buttons last.
    void tabFollowsChannelOrder_data() { AddFormRows(); }
    void tabFollowsChannelOrder() {
        QFETCH(int, index);
        const FormCase& c = kForms[index];
        OpenCase o = Open(c);
        const QList<QWidget*> chain = TabChain(o.form);
        std::map<QString, int> last;
        int boxesReached = 0;
        for (QWidget* w : chain) {
            const auto [array, element] = ArrayElement(w->objectName());
            if (array.isEmpty()) continue;
            if (last.count(array))
                QVERIFY2(element > last[array],
                         qPrintable(w->objectName() + " after " + array + "(" +
                                    QString::number(last[array]) + ")"));
            last[array] = element;
            if (qobject_cast<QCheckBox*>(w)) ++boxesReached;
        }
        const QStringList tail{chain[chain.size() - 3]->objectName(),
                               chain[chain.size() - 2]->objectName(), chain.last()->objectName()};
        QCOMPARE(tail, (QStringList{"cmdSavetoBuffer", "cmdDefault", "cmdClose"}));
        if (!QString::fromLatin1(c.form).contains(QStringLiteral("UnitData"))) {
            // Every visible check box is on the way.
            int boxes = 0;
            for (QCheckBox* b : o.form->findChildren<QCheckBox*>())
                if (b->isVisibleTo(o.form)) ++boxes;
            QCOMPARE(boxesReached, boxes);
        }
    }

    // Every input control has a name a screen reader can read out, and no two in a form share
    // one.
    void accessibleNamesAreUnique_data() { AddFormRows(); }
    void accessibleNamesAreUnique() {
        QFETCH(int, index);
        OpenCase o = Open(kForms[index]);
        std::map<QString, QString> seen;  // name -> object name
        for (QWidget* w : o.form->findChildren<QWidget*>()) {
            if (!IsInput(w)) continue;
            const QString name = AccessibleNameOf(w);
            QVERIFY2(!name.isEmpty(), qPrintable(w->objectName()));
            QVERIFY2(!seen.count(name),
                     qPrintable(name + ": " + w->objectName() + " and " + seen[name]));
            seen[name] = w->objectName();
        }
    }

    void accessibleNamesComeFromLabelsFramesAndChannels() {
        struct Expect {
            int model;
            bool labels;
            const char* form;
            const char* control;
            const char* name;
        };
        const Expect expected[] = {
            {8, false, "frmRpnUnitData", "txtMonitorIDNum", "ID #"},
            {8, false, "frmRpnUnitData", "txtMonitorID", "Name"},
            {8, false, "frmRpnUnitData", "cmbBaudRate(1)", "Comm 1 Baud Rate"},
            {8, false, "frmRpnUnitData", "cmbBaudRate(2)", "Comm 2 Baud Rate"},
            {8, false, "frmRpnUnitData", "txtHostName", "Host Name"},
            {41, false, "frmVtrUnitData", "txtMonitorID", "Monitor ID"},
            {41, false, "frmVtrUnitData", "txtIP", "IP Address"},
            {41, false, "frmVtrUnitData", "cmbMinFlash", "Minimum Flash Interval"},
            {41, false, "frmVtrUnitData", "optAMU2(0)", "Position #2 None"},
            {41, false, "frmVtrUnitData", "chk12VEnable", "Enable"},
            {50, false, "frmVtr2UnitData", "chkChEnable(4)", "Ch 5"},
            {41, false, "frmVtrPermissives", "chkCh(0)", "Channel 1 2"},
            {41, false, "frmVtrPermissives", "chkCh(495)", "Channel 31 32"},
            {50, false, "frmVtr2Permissives2", "chkCh(376)", "Channel 17 18"},
            {8, false, "frmRpnPermissives", "chkCh(1)", "Channel 1 2"},
            {41, false, "frmVtrLOS", "chkEnableCh(0)", "Lack of Signal Enable Channel 1"},
            {41, false, "frmVtrLOS", "chkDarkCh(72)", "Dark Channel Map #3 Channel 9"},
            {50, true, "frmVtr2LOS", "chkDarkCh(98)", "Dark Channel Map #4 ph2 (Channel 3)"},
            {41, true, "frmVtrMultiple", "chkEnableCh(36)",
             "YR Multiple Input Channel Enable 4 (Channel 5)"},
            {8, false, "frmRpnMultiple", "chkEnableCh(81)",
             "Green - Red Multiple Input Channel Enable Channel 18"},
            {50, false, "frmVtr2Clearance", "chkEnableCh(63)",
             "Minimum Yellow Plus Red Enable Channel 32"},
            {41, true, "frmVtrYellowDisable", "chkEnableCh(2)", "Yellow Disable 2P (Channel 3)"},
            {8, true, "frmRpnRedFail", "chkEnableCh(2)", "Red Fail Enable Channel 3"},
            {41, false, "frmVtrFieldCheck", "chkIEnable(50)", "Channel 17 Green"},
            {50, true, "frmVtr2FieldCheck", "chkIEnable(37)", "olA (Channel 13) Yellow"},
        };
        for (const Expect& e : expected) {
            FormShell shell(e.model, 1, 32, e.labels);
            ParameterForm* form = shell.open(e.form);
            QWidget* w = Control<QWidget>(form, QString::fromLatin1(e.control));
            QCOMPARE(AccessibleNameOf(w), QString::fromLatin1(e.name));
        }
    }

    // The VTR-316 shows no Ethernet section: a key with DHCP client on and no host name is
    // saved from the form all the same, and the Ethernet bytes go back exactly as read.
    void vtr316SavesWithItsHiddenEthernetUntouched() {
        FormShell shell(40);
        const KeyImage stored = Vtr316Image();
        shell.load(stored);
        ParameterForm* form = shell.open("frmVtrUnitData");
        QVERIFY(!form->FormDirty());
        Box(form, QStringLiteral("txtUserID"))->setText(QStringLiteral("WEST"));
        Save(form);
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{0});
        QVERIFY(shell.state.BufferModified());
        const KeyImage saved = shell.state.KeyBuffer();
        for (std::size_t i = 256; i <= 283; ++i)
            QVERIFY2(saved[i] == stored[i], qPrintable(QString::number(i)));
        QCOMPARE(saved[216], std::uint8_t('W'));
        QVERIFY(!form->FormDirty());

        // Where the section is shown, the same key is refused with the host-name message.
        FormShell shown(41);
        KeyImage image = stored;
        image[509] = 41;
        shown.load(image);
        ParameterForm* visible = shown.open("frmVtrUnitData");
        shown.dialogs.answer(DialogAnswer::Ok);
        Save(visible);
        QCOMPARE(shown.dialogs.messages().size(), std::size_t{1});
        QCOMPARE(shown.dialogs.messages()[0].text,
                 QStringLiteral("The Host Name cannot be left blank when DHCP is enabled."));
        QVERIFY(!shown.state.BufferModified());
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(FormUsabilityTest)
#include "form_usability_test.moc"
