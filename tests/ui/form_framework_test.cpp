// SPDX-License-Identifier: GPL-3.0-or-later
// The lifecycle every parameter form shares: placement, save, default, the closing question,
// refresh after New, the menu, and the key filter of the identification boxes.
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>

#include "app/ui/startup.h"
#include "app/ui/twips.h"
#include "form_test_support.h"
#include "keyimage/ui/key_file_commands.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Returns where a form's MDI frame sits, in the coordinates of the frame's parent. The placement
// and cascade checks compare frames rather than forms, because a form sits inside its frame with
// an offset.
QPoint FramePos(QWidget* form) {
    return MainWindow::frameOf(form)->pos();
}

// The exact closing question for a modified Permissive Channel form, with Windows-style CR LF line
// breaks. It is compared character for character, so any change in wording, spacing or line breaks
// fails the test.
const QString kPermQuestion = QStringLiteral(
    "Permissive Channel parameters have been modified.\r\nClosing this form will cause changes to "
    "be lost.\r\n\r\nClose Permissive Channel Parameter form?");

}  // namespace

// The test slots are only declared here and defined below. QTest runs each private slot as a test,
// and each slot ending in _data supplies the rows for the slot of the same name without that
// suffix.
class FormFrameworkTest : public QObject {
    Q_OBJECT
  private slots:
    void saveWritesFormBytesAndState();
    void defaultThenCloseAsksAndNoKeepsTheForm();
    void closeQuestionYesDropsEdits();
    void unitDataCloseQuestionText();
    void openAllFormsCascades_data();
    void openAllFormsCascades();
    void placementBesideActiveChild();
    void reopeningBringsForwardWithoutReload();
    void newBufferRefreshesOpenForms();
    void menuItemsOfMissingCategoriesStayDisabled();
    void specialFunctionsWithoutAFormDoesNothing_data();
    void specialFunctionsWithoutAFormDoesNothing();
    void focusFollowsMouseOnActiveForm();
    void keyFilterOfIdentificationBoxes();
    void enterPressesClose();
    void startUpPlugsTheFormsIn();
};

// A save must do three things even when nothing was edited: mark the key image modified, clear the
// parameter-check flag, and keep the bytes as they were. An edited save must clear the form's
// dirty flag and leave a buffer whose CRC checks out.
void FormFrameworkTest::saveWritesFormBytesAndState() {
    FormShell shell(41);
    ParameterForm* form = shell.open("frmVtrPermissives");
    QVERIFY(form);
    // The flag is set first so that the save can be seen to clear it.
    shell.state.setParameterCheckDone(true);
    QVERIFY(!shell.state.BufferModified());
    const KeyImage before = shell.state.KeyBuffer();

    // An unchanged save still rewrites the bytes and marks the image.
    Save(form);
    QVERIFY(shell.state.BufferModified());
    QVERIFY(!shell.state.ParameterCheckDone());
    QCOMPARE(shell.state.KeyBuffer(), before);

    // Ticking channel 0 makes this form dirty and the window as well, because the window reports
    // whether any open form is dirty.
    Tick(form, QStringLiteral("chkCh(0)"), true);
    QVERIFY(form->FormDirty());
    QVERIFY(shell.window->anyFormDirty());
    Save(form);
    QVERIFY(!form->FormDirty());
    // After the save, channel 0 shows up as the value 0x01 in byte 1 of the image.
    QCOMPARE(shell.state.KeyBuffer()[1], 0x01);
    QVERIFY(CheckBufferCRC(shell.state.KeyBuffer()));
    // Closing right after a save asks nothing.
    Button(form, QStringLiteral("cmdClose"))->click();
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{0});
    QVERIFY(!shell.window->findChildWindow(QStringLiteral("frmVtrPermissives")));
}

// Byte 1 is set to 0xFF so that channel 3 starts ticked. Default clears the box on the form only,
// which makes the form dirty. Closing then asks the question, and answering No keeps both the form
// and its defaulted state, while the buffer stays 0xFF.
void FormFrameworkTest::defaultThenCloseAsksAndNoKeepsTheForm() {
    FormShell shell(41);
    KeyImage image = shell.state.KeyBuffer();
    image[1] = 0xFF;
    shell.load(image);
    ParameterForm* form = shell.open("frmVtrPermissives");
    QVERIFY(Button(form, QStringLiteral("chkCh(3)"))->isChecked());
    Button(form, QStringLiteral("cmdDefault"))->click();
    QVERIFY(!Button(form, QStringLiteral("chkCh(3)"))->isChecked());
    QCOMPARE(shell.state.KeyBuffer()[1], 0xFF);  // Default writes nothing

    // A scripted answer is queued before the click. The next question the dialogs object gets is
    // answered with it.
    shell.dialogs.answer(DialogAnswer::No);
    Button(form, QStringLiteral("cmdClose"))->click();
    const auto messages = shell.dialogs.messages();
    QCOMPARE(messages.size(), std::size_t{1});
    QCOMPARE(messages[0].title, QStringLiteral("Permissive Channel Pairs"));
    QCOMPARE(messages[0].text, kPermQuestion);
    QCOMPARE(messages[0].icon, MessageIcon::Question);
    QCOMPARE(messages[0].buttons, DialogButtons::YesNo);
    QCOMPARE(messages[0].defaultButton, DialogAnswer::No);
    QVERIFY(shell.window->findChildWindow(QStringLiteral("frmVtrPermissives")));
    QVERIFY(!Button(form, QStringLiteral("chkCh(3)"))->isChecked());
    QCOMPARE(shell.state.KeyBuffer()[1], 0xFF);
}

// This runs on the model 50 Vtr2 family, whose second permissive form has a title that names a
// channel range. Answering Yes closes the form without saving. The buffer stays identical to
// before and is not marked modified.
void FormFrameworkTest::closeQuestionYesDropsEdits() {
    FormShell shell(50);
    ParameterForm* form = shell.open("frmVtr2Permissives2");
    Tick(form, QStringLiteral("chkCh(376)"), true);
    const KeyImage before = shell.state.KeyBuffer();
    shell.dialogs.answer(DialogAnswer::Yes);
    // The window's own close box goes through the same question.
    MainWindow::frameOf(form)->close();
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
    QCOMPARE(shell.dialogs.messages()[0].title,
             QStringLiteral("Permissive Channel Pairs  (Ch 17:31)"));
    QCoreApplication::processEvents();
    QVERIFY(!shell.window->findChildWindow(QStringLiteral("frmVtr2Permissives2")));
    QCOMPARE(shell.state.KeyBuffer(), before);
    QVERIFY(!shell.state.BufferModified());
}

// Form_QueryUnload returning false means the close is refused, because the No answer queued above
// is given to the question. The Unit Data form has its own title and its own question text.
void FormFrameworkTest::unitDataCloseQuestionText() {
    FormShell shell(8);
    ParameterForm* form = shell.open("frmRpnUnitData");
    Box(form, QStringLiteral("txtMonitorID"))->setText(QStringLiteral("Elm St"));
    shell.dialogs.answer(DialogAnswer::No);
    QVERIFY(!form->Form_QueryUnload());
    QCOMPARE(shell.dialogs.messages()[0].title, QStringLiteral("Unit Data Parameters"));
    QCOMPARE(shell.dialogs.messages()[0].text,
             QStringLiteral("Unit Data parameters have been modified.\r\nClosing this form will "
                            "cause changes to be lost.\r\n\r\nClose Unit Data Parameter form?"));
}

// Each row gives a model number, the full opening order of that model's family, and the downward
// step of the cascade in twips. The rightward step is always 300 twips.
void FormFrameworkTest::openAllFormsCascades_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("downTwips");
    // The whole opening order of each family; forms this build does not have are skipped.
    QTest::newRow("Vtr") << 41 << QStringList{"frmVtrFYA",           "frmVtrVirtual",
                                              "frmVtrYellowDisable", "frmVtrFieldCheck",
                                              "frmVtrClearance",     "frmVtrMultiple",
                                              "frmVtrLOS",           "frmVtrPermissives",
                                              "frmVtrUnitData"}
                         << 300;
    QTest::newRow("Vtr2") << 50 << QStringList{"frmVtr2FYA",           "frmVtr2Virtual",
                                               "frmVtr2YellowDisable", "frmVtr2FieldCheck",
                                               "frmVtr2CurrentSense",  "frmVtr2Clearance",
                                               "frmVtr2Multiple",      "frmVtr2LOS",
                                               "frmVtr2Permissives2",  "frmVtr2Permissives1",
                                               "frmVtr2UnitData"}
                          << 300;
    QTest::newRow("Rpn") << 8 << QStringList{"frmRpnYellowDisable", "frmRpnClearance",
                                             "frmRpnMultiple",      "frmRpnRedFail",
                                             "frmRpnPermissives",   "frmRpnUnitData"}
                         << 400;
}

// Only the forms this build has are expected. They must open in the listed order, and the i-th
// frame must sit at i steps from the origin. For example, at 96 dpi there are 15 twips to a pixel,
// so 300 twips is 20 pixels and the third Vtr form is expected at (40, 40).
void FormFrameworkTest::openAllFormsCascades() {
    QFETCH(int, model);
    QFETCH(QStringList, order);
    QFETCH(int, downTwips);
    QStringList built;
    for (const QString& name : order)
        if (HasParameterForm(name.toStdString())) built << name;
    FormShell shell(model);
    shell.window->action(QStringLiteral("mnuParametersAll"))->trigger();
    const QList<QWidget*> children = shell.window->childWindows();
    // A missing form must be skipped, not left as an empty window, so the count must match the
    // built list exactly.
    QCOMPARE(children.size(), built.size());
    // The Rpn forms step 400 twips down and 300 right of the one before.
    const QPoint step(TwipsToPixels(300, shell.window.get()),
                      TwipsToPixels(downTwips, shell.window.get()));
    for (int i = 0; i < built.size(); ++i) {
        QCOMPARE(children[i]->objectName(), built[i]);
        QCOMPARE(FramePos(children[i]), step * i);
    }
    // Unit data, opened last, is in front.
    QCOMPARE(shell.window->activeChildWindow()->objectName(), built.last());
}

// A new form goes 20 pixels right and down of the active child. It goes to the corner instead when
// the active child is the hex view or is minimised.
void FormFrameworkTest::placementBesideActiveChild() {
    FormShell shell(41);
    // Only the hex view open: the form goes to the corner.
    shell.window->mnuDatakeyBuffer_Click();
    QCOMPARE(shell.window->activeChildWindow()->objectName(), QStringLiteral("frmKeyDump"));
    ParameterForm* perm = shell.open("frmVtrPermissives");
    QCOMPARE(FramePos(perm), QPoint(0, 0));
    MainWindow::frameOf(perm)->move(30, 10);
    ParameterForm* unit = shell.open("frmVtrUnitData");
    // The permissive frame was moved to (30, 10), so 30+20 and 10+20 give (50, 30).
    QCOMPARE(FramePos(unit), QPoint(50, 30));
    MainWindow::frameOf(unit)->close();
    QCoreApplication::processEvents();

    // The active child minimised: the corner again.
    shell.window->mdiArea()->setActiveSubWindow(MainWindow::frameOf(perm));
    MainWindow::frameOf(perm)->showMinimized();
    unit = shell.open("frmVtrUnitData");
    QCOMPARE(FramePos(unit), QPoint(0, 0));
}

// Choosing the menu item of a form that is already open only activates it. The form keeps its
// unsaved tick and stays dirty, so it was not reloaded from the buffer.
void FormFrameworkTest::reopeningBringsForwardWithoutReload() {
    FormShell shell(8);
    ParameterForm* perm = shell.open("frmRpnPermissives");
    Tick(perm, QStringLiteral("chkCh(1)"), true);
    shell.open("frmRpnUnitData");
    QCOMPARE(shell.window->activeChildWindow()->objectName(), QStringLiteral("frmRpnUnitData"));
    shell.window->action(QStringLiteral("mnuParameters(1)"))->trigger();
    QCOMPARE(shell.window->activeChildWindow(), perm);
    QVERIFY(Button(perm, QStringLiteral("chkCh(1)"))->isChecked());
    QVERIFY(perm->FormDirty());
}

// After one confirmation, New refreshes every open form from the new image. Unsaved text and ticks
// are gone, and no form stays dirty.
void FormFrameworkTest::newBufferRefreshesOpenForms() {
    FormShell shell(50);
    ParameterForm* form = shell.open("frmVtr2UnitData");
    ParameterForm* perm = shell.open("frmVtr2Permissives1");
    Box(form, QStringLiteral("txtUserID"))->setText(QStringLiteral("unsaved"));
    Tick(perm, QStringLiteral("chkCh(5)"), true);
    shell.dialogs.answer(DialogAnswer::Yes);
    NewCommand(*shell.window);
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
    QCOMPARE(Box(form, QStringLiteral("txtUserID"))->text(), QString());
    QVERIFY(!Button(perm, QStringLiteral("chkCh(5)"))->isChecked());
    QVERIFY(!form->FormDirty());
    QVERIFY(!perm->FormDirty());
}

void FormFrameworkTest::menuItemsOfMissingCategoriesStayDisabled() {
    FormShell shell(41);
    QVERIFY(shell.window->action(QStringLiteral("mnuParameters(0)"))->isEnabled());
    QVERIFY(shell.window->action(QStringLiteral("mnuParameters(1)"))->isEnabled());
    QVERIFY(shell.window->action(QStringLiteral("mnuParametersAll"))->isEnabled());
    // An item is usable exactly when every form it opens has been built.
    for (int item = 0; item < MainWindow::kParameterItems; ++item) {
        bool any = false;
        bool all = true;
        for (const FormInfo& f : FormsOf(Family::Vtr)) {
            if (f.menuItem != item) continue;
            any = true;
            all = all && HasParameterForm(f.name);
        }
        // "Special Functions" has no Vtr form; it is usable when shown (test below).
        if (item == 10) continue;
        QCOMPARE(shell.window->action(QStringLiteral("mnuParameters(%1)").arg(item))->isEnabled(),
                 any && all);
    }
    // On this model, item 0 opens the Unit Data form.
    shell.window->action(QStringLiteral("mnuParameters(0)"))->trigger();
    QVERIFY(shell.window->findChildWindow(QStringLiteral("frmVtrUnitData")));
}

void FormFrameworkTest::specialFunctionsWithoutAFormDoesNothing_data() {
    QTest::addColumn<int>("model");
    QTest::newRow("Vtr") << 41;
    QTest::newRow("Rpn") << 8;
}

// With special functions turned on in the shell, the Special Functions item is shown and enabled.
// Triggering it must open no child window, because neither family has a form for it.
void FormFrameworkTest::specialFunctionsWithoutAFormDoesNothing() {
    QFETCH(int, model);
    Shell shell(model, 1, /*specialFunctions=*/true);
    InstallParameterForms(*shell.window);
    QAction* item = shell.window->action(QStringLiteral("mnuParameters(10)"));
    QCOMPARE(item->text(), QStringLiteral("Special Functions"));
    QVERIFY(item->isVisible());
    QVERIFY(item->isEnabled());
    item->trigger();
    QVERIFY(shell.window->childWindows().isEmpty());
}

// A mouse move over a control of the active form gives that control the focus. A move over a form
// that is not active must leave the focus alone. The window is made active first, because focus
// changes need an active window.
void FormFrameworkTest::focusFollowsMouseOnActiveForm() {
    FormShell shell(41);
    ParameterForm* form = shell.open("frmVtrPermissives");
    shell.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shell.window.get(), kWindowWaitMs));
    QAbstractButton* box = Button(form, QStringLiteral("chkCh(40)"));
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), box->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QVERIFY(box->hasFocus());

    // Not while another form is the active one.
    ParameterForm* unit = shell.open("frmVtrUnitData");
    QCOMPARE(shell.window->activeChildWindow(), unit);
    QAbstractButton* other = Button(form, QStringLiteral("chkCh(41)"));
    // The same move event is sent again, this time to a check box on the inactive permissive form.
    QApplication::sendEvent(other, &move);
    QVERIFY(!other->hasFocus());
}

// The identification box accepts printable ASCII, including space and "~". It refuses the
// non-ASCII character sent as a raw key event, and it refuses Ctrl+V pastes, while Backspace still
// deletes.
void FormFrameworkTest::keyFilterOfIdentificationBoxes() {
    FormShell shell(41);
    ParameterForm* form = shell.open("frmVtrUnitData");
    QLineEdit* box = Box(form, QStringLiteral("txtMonitorID"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QString());
    QTest::keyClicks(box, QStringLiteral("Ab 1~"));
    QCOMPARE(box->text(), QStringLiteral("Ab 1~"));
    QKeyEvent accented(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0xE9)));
    QApplication::sendEvent(box, &accented);
    QCOMPARE(box->text(), QStringLiteral("Ab 1~"));
    QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"));
    // The cursor moves left of "~", so Backspace removes "1": "Ab 1~" becomes "Ab ~".
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("Ab ~"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box->text(), QStringLiteral("Ab ~"));
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QString());

    FormShell rpn(8);
    ParameterForm* unit = rpn.open("frmRpnUnitData");
    // The numeric ID box on the Rpn Unit Data form keeps only the digits of what is typed: "3a0-0"
    // becomes "300".
    QLineEdit* id = Box(unit, QStringLiteral("txtMonitorIDNum"));
    id->selectAll();
    QTest::keyClicks(id, QStringLiteral("3a0-0"));
    QCOMPARE(id->text(), QStringLiteral("300"));
}

// Return in a Unit Data text box closes that form only, while the permissive form opened earlier
// stays. The Enter key of the number pad must do the same.
void FormFrameworkTest::enterPressesClose() {
    FormShell shell(41);
    ParameterForm* form = shell.open("frmVtrPermissives");
    QTest::keyClick(Box(shell.open("frmVtrUnitData"), QStringLiteral("txtUserID")), Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(!shell.window->findChildWindow(QStringLiteral("frmVtrUnitData")));
    QVERIFY(shell.window->findChildWindow(QStringLiteral("frmVtrPermissives")) == form);
    // The Enter key of the number pad too.
    QTest::keyClick(Box(shell.open("frmVtrUnitData"), QStringLiteral("txtIP")), Qt::Key_Enter,
                    Qt::KeypadModifier);
    QCoreApplication::processEvents();
    QVERIFY(!shell.window->findChildWindow(QStringLiteral("frmVtrUnitData")));
}

// The whole startup path runs with a command-line target and a 1 ms splash. Afterwards the
// parameter forms must be plugged in: "All" is enabled, and item 1 opens the second Vtr2
// permissive form, which becomes the active child.
void FormFrameworkTest::startUpPlugsTheFormsIn() {
    IsolatedSettings settings;
    AppState state;
    ScriptedDialogs dialogs;
    StartupOptions options;
    options.splashMs = 1;
    std::unique_ptr<MainWindow> window =
        RunStartup(QStringLiteral("/target=vtr-3316"), state, dialogs, options);
    QVERIFY(window->action(QStringLiteral("mnuParametersAll"))->isEnabled());
    window->action(QStringLiteral("mnuParameters(1)"))->trigger();
    QCOMPARE(window->childWindows().size(), 2);
    QCOMPARE(window->activeChildWindow()->objectName(), QStringLiteral("frmVtr2Permissives1"));
    state.setBufferModified(false);
}

// QTEST_MAIN supplies main(), which creates the application and runs the slots. The moc include is
// needed because the class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(FormFrameworkTest)
#include "form_framework_test.moc"
