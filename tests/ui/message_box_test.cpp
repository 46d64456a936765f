// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's message box: every answer comes from the button that says it, the default
// button is the one asked for, and a box closed without a button gives the answer that
// changes nothing.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/ui/dialogs.h"
#include "ui_test_support.h"

using namespace corvane;
using namespace corvane::test;

// Q_DECLARE_METATYPE lets these enum types be stored in QTest data columns and read back by
// QFETCH; without it the typed columns below would not compile.
Q_DECLARE_METATYPE(corvane::DialogButtons)
Q_DECLARE_METATYPE(corvane::DialogAnswer)

namespace {

// Title and text are fixed. A caller that names no default button gets Ok as the default, as the
// closed-box test does.
MessageRequest Question(DialogButtons buttons, DialogAnswer defaultButton = DialogAnswer::Ok) {
    MessageRequest request;
    request.title = QStringLiteral("Question");
    request.text = QStringLiteral("Go on?");
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return request;
}

}  // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT
  private slots:
    void eachButtonGivesItsAnswer_data() {
        QTest::addColumn<DialogButtons>("buttons");
        QTest::addColumn<int>("press");
        QTest::addColumn<DialogAnswer>("answer");
        // The Qt standard button is kept as an int in its column and turned back into
        // QMessageBox::StandardButton when the test looks up the button. For example, the "yes no:
        // no" row presses QMessageBox::No and expects DialogAnswer::No.
        const auto row = [](const char* name, DialogButtons buttons, QMessageBox::StandardButton b,
                            DialogAnswer answer) {
            QTest::newRow(name) << buttons << int(b) << answer;
        };
        row("ok", DialogButtons::Ok, QMessageBox::Ok, DialogAnswer::Ok);
        row("ok cancel: ok", DialogButtons::OkCancel, QMessageBox::Ok, DialogAnswer::Ok);
        row("ok cancel: cancel", DialogButtons::OkCancel, QMessageBox::Cancel,
            DialogAnswer::Cancel);
        row("yes no: yes", DialogButtons::YesNo, QMessageBox::Yes, DialogAnswer::Yes);
        row("yes no: no", DialogButtons::YesNo, QMessageBox::No, DialogAnswer::No);
        row("yes no cancel: cancel", DialogButtons::YesNoCancel, QMessageBox::Cancel,
            DialogAnswer::Cancel);
        row("abort retry ignore: abort", DialogButtons::AbortRetryIgnore, QMessageBox::Abort,
            DialogAnswer::Abort);
        row("abort retry ignore: retry", DialogButtons::AbortRetryIgnore, QMessageBox::Retry,
            DialogAnswer::Retry);
        row("abort retry ignore: ignore", DialogButtons::AbortRetryIgnore, QMessageBox::Ignore,
            DialogAnswer::Ignore);
        row("retry cancel: retry", DialogButtons::RetryCancel, QMessageBox::Retry,
            DialogAnswer::Retry);
    }
    // The expected answer is also passed as the requested default button, so each row checks two
    // things: pressing that button gives that answer, and that button is the box's default.
    void eachButtonGivesItsAnswer() {
        QFETCH(DialogButtons, buttons);
        QFETCH(int, press);
        QFETCH(DialogAnswer, answer);
        DesktopDialogs desktop;
        bool pressed = false;
        bool isDefault = false;
        // The callback only records what it sees in the flags. A QVERIFY inside the lambda would
        // return from the lambda, not from the test.
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // If the modal is not a QMessageBox, or it lacks the wanted button, pressed stays
            // false and the check below fails.
            if (!box) return;
            QAbstractButton* button = box->button(QMessageBox::StandardButton(press));
            if (!button) return;
            // defaultButton() returns a QPushButton*, so it is cast up to compare it with the
            // QAbstractButton found by its standard button.
            isDefault = static_cast<QAbstractButton*>(box->defaultButton()) == button;
            pressed = true;
            button->click();
        });
        QCOMPARE(desktop.message(Question(buttons, answer)), answer);
        QVERIFY(pressed);
        QVERIFY(isDefault);
    }

    // Each row gives the answer that changes nothing for that set of buttons: Ok alone gives Ok,
    // sets holding Cancel give Cancel, Yes/No gives No, and Abort/Retry/Ignore gives Ignore.
    void aBoxClosedWithoutAButtonChangesNothing_data() {
        QTest::addColumn<DialogButtons>("buttons");
        QTest::addColumn<DialogAnswer>("answer");
        QTest::newRow("ok") << DialogButtons::Ok << DialogAnswer::Ok;
        QTest::newRow("ok cancel") << DialogButtons::OkCancel << DialogAnswer::Cancel;
        QTest::newRow("yes no") << DialogButtons::YesNo << DialogAnswer::No;
        QTest::newRow("yes no cancel") << DialogButtons::YesNoCancel << DialogAnswer::Cancel;
        QTest::newRow("abort retry ignore")
            << DialogButtons::AbortRetryIgnore << DialogAnswer::Ignore;
        QTest::newRow("retry cancel") << DialogButtons::RetryCancel << DialogAnswer::Cancel;
    }
    void aBoxClosedWithoutAButtonChangesNothing() {
        QFETCH(DialogButtons, buttons);
        QFETCH(DialogAnswer, answer);
        DesktopDialogs desktop;
        // done(0) closes the dialog with result code 0 and presses no button. The static_cast
        // expects the next modal to be a QDialog.
        OnNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->done(0); });
        QCOMPARE(desktop.message(Question(buttons)), answer);
    }
};

// QTEST_MAIN supplies main(), which runs every private slot. The moc include is needed because
// this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
