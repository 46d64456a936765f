// SPDX-License-Identifier: GPL-3.0-or-later
// The Vtr2 special-functions window: reached only with the production option, one box per
// bit of offset 503, reserved bits kept as stored.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QTest>

#include "form_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Names box i the way the form names its array of boxes, so Box(0) is the baud-rate box.
QString Box(int i) {
    return ArrayName(QStringLiteral("chkSpecialFunction"), i);
}

// A Vtr2 shell as started with or without the production option.
struct SfShell : Shell {
    // The third Shell argument is the production option. Installing the parameter forms is what
    // lets open() find frmVtr2SpecialFunction.
    explicit SfShell(bool option) : Shell(50, 1, option) { InstallParameterForms(*window); }
    ParameterForm* open() { return OpenParameterForm(*window, "frmVtr2SpecialFunction"); }
    void load(std::uint8_t value) {
        KeyImage image = state.KeyBuffer();
        // Byte 503 holds the eight flags, bit i for box i. The CRC is recomputed so the changed
        // image still checks as valid.
        image[503] = value;
        SetBufferCRC(image);
        state.setKeyBuffer(image);
    }
};

}  // namespace

class SpecialFunctionsFormTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void menuItemOnlyWithTheOption() {
        {
            // This inner scope destroys the shell without the option before the shell with the
            // option is built.
            SfShell shell(false);
            QVERIFY(!shell.window->action(QStringLiteral("mnuParameters(10)"))->isVisible());
        }
        SfShell shell(true);
        QAction* item = shell.window->action(QStringLiteral("mnuParameters(10)"));
        QVERIFY(item->isVisible());
        // The item is reached by Shift+F1.
        QCOMPARE(item->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
        item->trigger();
        QWidget* form = shell.window->findChildWindow(QStringLiteral("frmVtr2SpecialFunction"));
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Special Functions (Application Specific)"));
        auto* frame = Control<QGroupBox>(form, QStringLiteral("frmSF"));
        QCOMPARE(frame->title(), QString());
        QCOMPARE(Button(form, Box(0))->text(), QStringLiteral("SF#1 Baud Rate = 153.6Kbps"));
        for (int i = 1; i < 8; ++i)
            QCOMPARE(Button(form, Box(i))->text(), QStringLiteral("Reserved"));
    }

    // Stored value, boxes shown (bit i for box i), boxes after the edit, value saved.
    void bitsThroughTheBoxes_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("ticked");  // the boxes as the user leaves them, bit i for box i
        // With 0x00 stored, ticking only box 0 should save 0x01.
        QTest::newRow("only the baud rate") << 0x00 << 0x01;
        QTest::newRow("reserved kept unchanged") << 0xFE << 0xFE;
        QTest::newRow("all set unchanged") << 0xFF << 0xFF;
        // Here 0x81 becomes 0x80: box 0 is unticked and bit 7, a reserved bit, stays set.
        QTest::newRow("baud rate cleared, reserved kept") << 0x81 << 0x80;
        QTest::newRow("cleared") << 0x5A << 0x00;
    }
    void bitsThroughTheBoxes() {
        QFETCH(int, stored);
        QFETCH(int, ticked);
        SfShell shell(true);
        shell.load(static_cast<std::uint8_t>(stored));
        ParameterForm* form = shell.open();
        for (int i = 0; i < 8; ++i)
            QCOMPARE(Button(form, Box(i))->isChecked(), ((stored >> i) & 1) != 0);
        // Every box is set explicitly, so the result depends only on ticked and not on what was
        // shown.
        for (int i = 0; i < 8; ++i) Tick(form, Box(i), (ticked >> i) & 1);
        // The form is dirty exactly when the boxes differ from the stored byte. The 0xFE and 0xFF
        // rows leave it clean.
        QCOMPARE(form->FormDirty(), ticked != stored);
        const KeyImage before = shell.state.KeyBuffer();
        Save(form);
        const KeyImage& saved = shell.state.KeyBuffer();
        QCOMPARE(int(saved[503]), ticked);
        QVERIFY(CheckBufferCRC(saved));
        // Of bytes 0 to 509, only byte 503 may differ after the save.
        for (std::size_t i = 0; i < 510; ++i)
            if (i != 503) QCOMPARE(saved[i], before[i]);
        QVERIFY(!form->FormDirty());
    }

    void defaultsClearEveryBox() {
        SfShell shell(true);
        // Starting from 0xFF shows that the defaults clear every box, reserved bits included.
        shell.load(0xFF);
        ParameterForm* form = shell.open();
        Button(form, QStringLiteral("cmdDefault"))->click();
        for (int i = 0; i < 8; ++i) QVERIFY(!Button(form, Box(i))->isChecked());
        QCOMPARE(int(shell.state.KeyBuffer()[503]), 0xFF);  // not written before a save
        // This Yes answers the lost-changes question that the close asks because the defaults made
        // the form dirty. The byte stays 0xFF afterwards, so the defaults were never saved.
        shell.dialogs.answer(DialogAnswer::Yes);
        Button(form, QStringLiteral("cmdClose"))->click();
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QCOMPARE(shell.dialogs.messages()[0].text,
                 QStringLiteral("Special Function parameters have been modified.\r\nClosing this "
                                "form will cause changes to be lost.\r\n\r\nClose Special "
                                "Functions Parameter form?"));
        QCOMPARE(int(shell.state.KeyBuffer()[503]), 0xFF);
    }

    // Clicking a box leaves the keyboard focus on it.
    void clickMovesTheFocus() {
        SfShell shell(true);
        // Keyboard focus only moves inside an active window, so the test waits for activation
        // first.
        shell.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.window.get(), kWindowWaitMs));
        ParameterForm* form = shell.open();
        QAbstractButton* box = Button(form, Box(5));
        Button(form, Box(0))->setFocus();
        // The click lands 5 pixels from the box's left edge at half its height.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box->height() / 2));
        // QTRY waits, because the focus change can arrive through later events.
        QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), kWindowWaitMs);
        QVERIFY(box->isChecked());
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(SpecialFunctionsFormTest)
#include "special_functions_form_test.moc"
