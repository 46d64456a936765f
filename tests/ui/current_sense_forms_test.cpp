// SPDX-License-Identifier: GPL-3.0-or-later
// The current-sense windows: the Vtr enables, full-scale buttons and percent thresholds, the
// Vtr2 no-load enables and milliamp thresholds on their grid, the checks on leaving a box and
// the common controls.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "form_test_support.h"
#include "params/channels.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Short form that builds the name of element index of a control array from a plain C string.
QString Arr(const char* array, int index) {
    return ArrayName(QString::fromLatin1(array), index);
}

// Returns the bytes from first to last inclusive, as ints so that QCOMPARE prints numbers. The end
// iterator is last + 1, so Bytes(k, 107, 110) gives four values.
std::vector<int> Bytes(const KeyImage& image, std::size_t first, std::size_t last) {
    return std::vector<int>(image.begin() + static_cast<long>(first),
                            image.begin() + static_cast<long>(last + 1));
}

// A shell whose main window is active, so that boxes take and lose the keyboard focus.
struct ActiveShell : FormShell {
    explicit ActiveShell(int model, int chMax = 32, bool labels = false)
        : FormShell(model, 1, chMax, labels) {
        window->activateWindow();
        // Waits until the window is really active; otherwise setFocus would not give a box the
        // keyboard focus, and leaving a box would never run its check.
        QVERIFY(QTest::qWaitForWindowActive(window.get(), kWindowWaitMs));
    }
};

// Moves the focus into `box`, then to `next`, as Tab or a click would.
void Leave(QLineEdit* box, QWidget* next) {
    // The focus is first moved into the box, and the code waits until it is there, so that the
    // later move away is a real focus-out that runs the box's check.
    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), kWindowWaitMs);
    next->setFocus(Qt::TabFocusReason);
    // Delivers the events that the focus change queued, including any message the check raises.
    QApplication::processEvents();
}

// Message texts as the dialogs receive them, line breaks as CRLF.
const QString kExceeds =
    QStringLiteral("Threshold value exceeds 95%\r\nPlease enter a value between 0 and 95");
const QString kRequired = QStringLiteral("Threshold value between 0 and 95% required");
const QString kMaximum = QStringLiteral(
    "Maximum Threshold value exceeded...\r\nMaximum value of 2200 mA has been substituted.");
const QString kRequiredMa = QStringLiteral("Threshold value between 0 and 2200 mA required");

}  // namespace

class CurrentSenseFormsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void vtrCaptions_data() {
        QTest::addColumn<bool>("labels");
        QTest::newRow("numbers") << false;
        QTest::newRow("labels") << true;
    }
    // Model 41 has 28 channel frames, numbered 0-27, each with one enable, four full-scale buttons
    // (optFS 4*i to 4*i+3), a percent box and two labels. Frame 28 must not exist. The expected
    // group titles come from ChannelLabel for both label settings.
    void vtrCaptions() {
        QFETCH(bool, labels);
        FormShell shell(41, 1, 32, labels);
        ParameterForm* f = shell.open("frmVtrCurrentSense");
        QCOMPARE(f->windowTitle(), QStringLiteral("Current Sense"));
        for (int i = 0; i < 28; ++i) {
            // Labels as returned, leading blank and all.
            QCOMPARE(Control<QGroupBox>(f, Arr("frmChannel", i))->title(),
                     QString::fromStdString(ChannelLabel(i + 1, labels, 41)));
            QCOMPARE(Button(f, Arr("chkEnable", i))->text(), QStringLiteral("Enable"));
            const QStringList captions{"1.O A", "0.50 A", "0.33 A", "0.25 A"};
            for (int b = 0; b < 4; ++b)
                QCOMPARE(Button(f, Arr("optFS", 4 * i + b))->text(), captions[b]);
            QCOMPARE(Control<QLabel>(f, Arr("lblFS1", i))->text(), QStringLiteral("% FS"));
            QCOMPARE(Control<QLabel>(f, Arr("lblFS2", i))->text(), QStringLiteral("Full Scale"));
            QCOMPARE(Box(f, Arr("txtFS", i))->alignment() & Qt::AlignRight, Qt::AlignRight);
        }
        QVERIFY(!f->findChild<QWidget*>(Arr("frmChannel", 28)));
    }

    // Edits of the examples and the bytes they give.
    void vtrBytes() {
        // After Set to Default, bytes 107-110 (enable bits) are 0, bytes 111-117 (full-scale
        // choices for 28 channels) are 0xFF, and bytes 118-145 hold threshold 25 for each of the
        // 28 channels.
        ActiveShell shell(41);
        ParameterForm* f = shell.open("frmVtrCurrentSense");
        Button(f, QStringLiteral("cmdDefault"))->click();
        Save(f);
        const KeyImage& k = shell.state.KeyBuffer();
        QCOMPARE(Bytes(k, 107, 110), (std::vector<int>{0, 0, 0, 0}));
        QCOMPARE(Bytes(k, 111, 117), std::vector<int>(7, 0xFF));
        QCOMPARE(Bytes(k, 118, 145), std::vector<int>(28, 25));

        // Enable of channel 28 is bit 3 of byte 110, which holds the enables for channels 25-28 in
        // bits 0-3, so byte 110 becomes 8.
        Tick(f, Arr("chkEnable", 27), true);
        // Index 4*b+b ticks button b on channel b+1, so channels 1-4 choose buttons 0, 1, 2 and 3.
        // Each channel takes two bits of byte 111, with channel 1 in the top pair: 00 01 10 11
        // gives 0x1B. The default 0xFF is button 3 on all four channels.
        for (int b = 0; b < 4; ++b) Tick(f, Arr("optFS", 4 * b + b), true);
        // Box 4 is channel 5, whose threshold is byte 118 + 4 = 122.
        Box(f, Arr("txtFS", 4))->setText(QStringLiteral("7"));
        Save(f);
        QCOMPARE(Bytes(k, 107, 110), (std::vector<int>{0, 0, 0, 8}));
        QCOMPARE(int(k[111]), 0x1B);
        QCOMPARE(int(k[122]), 7);
        QVERIFY(CheckBufferCRC(k));
        // An emptied box saves as 0.
        Box(f, Arr("txtFS", 5))->setText(QString());
        Save(f);
        QCOMPARE(int(k[123]), 0);
    }

    // The check on leaving a threshold box: the message, the focus back in the box, the text
    // as typed.
    void vtrLeavingABox_data() {
        // 0 and 95 are the ends of the accepted range and pass silently. 96 and 99 are refused as
        // too high, and an empty box is refused as missing.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");  // "" for none
        QTest::newRow("0") << "0"
                           << "";
        QTest::newRow("95") << "95"
                            << "";
        QTest::newRow("96") << "96" << kExceeds;
        QTest::newRow("99") << "99" << kExceeds;
        QTest::newRow("empty") << "" << kRequired;
    }
    void vtrLeavingABox() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ActiveShell shell(41);
        ParameterForm* f = shell.open("frmVtrCurrentSense");
        QLineEdit* box = Box(f, Arr("txtFS", 2));
        QVERIFY(TypeOver(box, typed));
        // Backspace empties the box for the empty row, so the box is left with no text.
        if (typed.isEmpty()) QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), typed);
        // The Ok is queued before leaving, because the message box opens during the focus change.
        if (!message.isEmpty()) shell.dialogs.answer(DialogAnswer::Ok);
        Leave(box, Button(f, Arr("chkEnable", 3)));
        if (message.isEmpty()) {
            QVERIFY(shell.dialogs.messages().empty());
            QVERIFY(!box->hasFocus());
            return;
        }
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QCOMPARE(shell.dialogs.messages()[0].title, QStringLiteral("Data Entry Error"));
        QCOMPARE(shell.dialogs.messages()[0].text, message);
        QCOMPARE(shell.dialogs.messages()[0].buttons, DialogButtons::Ok);
        // The focus returns to the box after the message, possibly in a later event, so it is
        // polled.
        QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), kWindowWaitMs);
        QCOMPARE(box->text(), typed);
        // The whole entry is left selected, so the next keystrokes replace it.
        QCOMPARE(box->selectedText(), typed);

        // A save does not store it: the same message, nothing written.
        const KeyImage before = shell.state.KeyBuffer();
        // A second Ok is queued, for the message that the save raises with the same text.
        shell.dialogs.answer(DialogAnswer::Ok);
        Save(f);
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{2});
        QCOMPARE(shell.dialogs.messages()[1].text, message);
        QCOMPARE(shell.state.KeyBuffer(), before);
    }

    // A box out of range that is not the one being typed in still stops the save.
    void vtrSaveRefusesAboveNinetyFive() {
        // A plain FormShell is enough here: the check comes from Save alone, with no focus
        // changes. Box 20 is channel 21 at byte 118 + 20 = 138.
        FormShell shell(41);
        ParameterForm* f = shell.open("frmVtrCurrentSense");
        Box(f, Arr("txtFS", 20))->setText(QStringLiteral("98"));
        const KeyImage before = shell.state.KeyBuffer();
        shell.dialogs.answer(DialogAnswer::Ok);
        Save(f);
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QCOMPARE(shell.dialogs.messages()[0].text, kExceeds);
        QCOMPARE(shell.state.KeyBuffer(), before);
        Box(f, Arr("txtFS", 20))->setText(QStringLiteral("95"));
        Save(f);
        QCOMPARE(int(shell.state.KeyBuffer()[138]), 95);
    }

    // A stored threshold above the cap is what the form read: untouched, the form is clean
    // and closes without a question; typed over, the value counts as an edit (and still
    // cannot be saved).
    void vtrStoredAboveTheCapIsNotAnEdit_data() {
        // Values read from the image at or above the cap are not edits while the text is left
        // alone or retyped as the same number. Any different number is an edit, even 97 to 96,
        // which is still over the cap.
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("typed");  // "" for untouched
        QTest::addColumn<bool>("dirty");
        for (int v : {95, 96, 99, 200}) {
            QTest::addRow("%d untouched", v) << v << QString() << false;
            QTest::addRow("%d retyped", v) << v << QString::number(v) << false;
        }
        QTest::newRow("97 to 96") << 97 << "96" << true;
        QTest::newRow("97 to 95") << 97 << "95" << true;
        QTest::newRow("30 to 98") << 30 << "98" << true;
    }
    void vtrStoredAboveTheCapIsNotAnEdit() {
        QFETCH(int, stored);
        QFETCH(QString, typed);
        QFETCH(bool, dirty);
        FormShell shell(41);
        KeyImage image = shell.state.KeyBuffer();
        // Channel 28 also holds the value, so the clean close must also pass over an out-of-range
        // box that takes no input.
        image[118 + 6] = static_cast<std::uint8_t>(stored);   // channel 7
        image[118 + 27] = static_cast<std::uint8_t>(stored);  // channel 28, greyed
        shell.load(image);
        ParameterForm* f = shell.open("frmVtrCurrentSense");
        if (!typed.isEmpty()) Box(f, Arr("txtFS", 6))->setText(typed);
        QCOMPARE(f->FormDirty(), dirty);
        if (!dirty) {
            // A clean form closes with no question. The window goes away later in the event loop,
            // so its disappearance is polled.
            Button(f, QStringLiteral("cmdClose"))->click();
            QVERIFY(shell.dialogs.messages().empty());
            QTRY_VERIFY_WITH_TIMEOUT(
                !shell.window->findChildWindow(QStringLiteral("frmVtrCurrentSense")),
                kWindowWaitMs);
        }
    }

    // The digit filter takes digits only, two of them.
    void vtrDigitFilter() {
        ActiveShell shell(41);
        ParameterForm* f = shell.open("frmVtrCurrentSense");
        QLineEdit* box = Box(f, Arr("txtFS", 0));
        // Only the digits pass, and at most two of them: "4a-.5 6" gives 4 and 5, and the 6 is
        // refused.
        QVERIFY(TypeOver(box, QStringLiteral("4a-.5 6")));
        QCOMPARE(box->text(), QStringLiteral("45"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QStringLiteral("4"));
    }

    // Channels 25-28 take entries only while enabled, from the image and from the box at once;
    // channels 1-24 always.
    void vtrChannelsAbove24FollowTheirEnable() {
        FormShell shell(41);
        KeyImage image = shell.state.KeyBuffer();
        // Bits 0-3 of byte 110 enable channels 25-28, so 0x02 is channel 26 alone.
        image[110] = 0x02;  // channel 26 only
        shell.load(image);
        ParameterForm* f = shell.open("frmVtrCurrentSense");
        // Returns 1 when the box and all four buttons of channel n are enabled, 0 when all are
        // disabled, and -1 when they disagree.
        auto entries = [&](int n) {
            bool on = Box(f, Arr("txtFS", n - 1))->isEnabled();
            for (int b = 0; b < 4; ++b)
                if (Button(f, Arr("optFS", 4 * (n - 1) + b))->isEnabled() != on) return -1;
            return on ? 1 : 0;
        };
        QCOMPARE(entries(1), 1);
        QCOMPARE(entries(24), 1);
        QCOMPARE(entries(25), 0);
        QCOMPARE(entries(26), 1);
        QCOMPARE(entries(28), 0);
        Tick(f, Arr("chkEnable", 24), true);
        QCOMPARE(entries(25), 1);
        Tick(f, Arr("chkEnable", 25), false);
        QCOMPARE(entries(26), 0);
        // Unticking channel 1 leaves its entries enabled, since channels 1-24 never follow their
        // enable.
        Tick(f, Arr("chkEnable", 0), false);
        QCOMPARE(entries(1), 1);
        // Set to Default clears the enable bits (vtrBytes shows bytes 107-110 at 0), so channel 25
        // greys again.
        Button(f, QStringLiteral("cmdDefault"))->click();
        QCOMPARE(entries(25), 0);
    }

    void vtr2Captions_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("chMax");
        QTest::addColumn<bool>("labels");
        QTest::newRow("32") << 50 << 32 << false;
        QTest::newRow("28, labels") << 51 << 28 << true;
    }
    // All 32 channel frames exist even with 28 channels. Slot k holds channels 2k-1 and 2k, slots
    // 1-8 sit in group 1 and slots 9-16 in group 2.
    void vtr2Captions() {
        QFETCH(int, model);
        QFETCH(int, chMax);
        QFETCH(bool, labels);
        FormShell shell(model, 1, chMax, labels);
        ParameterForm* f = shell.open("frmVtr2CurrentSense");
        QCOMPARE(f->windowTitle(), QStringLiteral("Current Sense v2"));
        QCOMPARE(Control<QGroupBox>(f, Arr("fraAssembly", 0))->title(),
                 QStringLiteral("Output Group #1"));
        QCOMPARE(Control<QGroupBox>(f, Arr("fraAssembly", 1))->title(),
                 QStringLiteral("Output Group #2"));
        for (int k = 1; k <= 16; ++k) {
            auto* slot = Control<QGroupBox>(f, Arr("fraSlot", k - 1));
            QCOMPARE(slot->title(), QStringLiteral("Slot %1").arg(k));
            QVERIFY(slot->isAncestorOf(Control<QWidget>(f, Arr("fraChannel", 2 * k - 2))));
            QVERIFY(slot->isAncestorOf(Control<QWidget>(f, Arr("fraChannel", 2 * k - 1))));
            QVERIFY(Control<QWidget>(f, Arr("fraAssembly", k <= 8 ? 0 : 1))->isAncestorOf(slot));
        }
        for (int n = 1; n <= 32; ++n) {
            QString label = QString::number(n);
            // Only channels 1-14 take a ChannelLabel when labels are on, trimmed of the leading
            // blank that the Vtr titles keep; the rest show their number.
            if (labels && n <= 14)
                label = QString::fromStdString(ChannelLabel(n, true, model)).trimmed();
            QCOMPARE(Control<QGroupBox>(f, Arr("fraChannel", n - 1))->title(),
                     QStringLiteral("Channel %1 (mA)").arg(label));
            QCOMPARE(Control<QGroupBox>(f, Arr("fraChOutEn", n - 1))->title(),
                     QStringLiteral("Output No-Load (mA)"));
            QCOMPARE(Button(f, Arr("chkROutEnable", n - 1))->text(), QStringLiteral("RED"));
            QCOMPARE(Button(f, Arr("chkYOutEnable", n - 1))->text(), QStringLiteral("YEL"));
            QCOMPARE(Button(f, Arr("chkGOutEnable", n - 1))->text(), QStringLiteral("GRN"));
        }
        QCOMPARE(Box(f, QStringLiteral("txtOutThresh"))->text(), QStringLiteral("20"));
        QCOMPARE(Control<QLabel>(f, QStringLiteral("Label5"))->text(),
                 QStringLiteral("Set All Output Thresholds"));
        QCOMPARE(Control<QLabel>(f, QStringLiteral("Label3"))->text(),
                 QStringLiteral("No-Load All Outputs"));
        QCOMPARE(Button(f, QStringLiteral("cmdOutThreshAll"))->text(), QStringLiteral("Set"));
        QCOMPARE(Button(f, QStringLiteral("cmdOutEnableAll"))->text(), QStringLiteral("Set"));
        QCOMPARE(Button(f, QStringLiteral("cmdOutClearAll"))->text(), QStringLiteral("Clear"));
        QCOMPARE(Button(f, QStringLiteral("cmdClear"))->text(), QStringLiteral("Set to Disabled"));
        QCOMPARE(Control<QLabel>(f, QStringLiteral("Label1"))->text(),
                 QStringLiteral("A check mark ENABLES an Output for No-Load Current Monitoring"));
        QCOMPARE(Control<QLabel>(f, QStringLiteral("Label6"))->text(),
                 QStringLiteral("Load Current values are rounded to the nearest Scaled MilliAmp "
                                "value"));
    }

    // What a box shows on leaving it, the message on the way, and the code saved.
    void vtr2LeavingABox_data() {
        // Codes 0-120 are milliamps as they stand. Above 120, each code step is 16 mA: mA = 120 +
        // 16 * (code - 120), so 1000 mA is code 175 and 2200 mA is code 250. Entries snap to the
        // nearest step, and in the rows a half step goes to the even step: 128 (0.5) gives 120,
        // 144 (1.5) gives 152, 160 (2.5) gives 152 and 176 (3.5) gives 184. Entries above 2200
        // become 2200 with a message, and an empty box becomes 0 with a message.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("code");
        QTest::newRow("0") << "0"
                           << "0"
                           << "" << 0;
        QTest::newRow("120") << "120"
                             << "120"
                             << "" << 120;
        QTest::newRow("125") << "125"
                             << "120"
                             << "" << 120;
        QTest::newRow("128") << "128"
                             << "120"
                             << "" << 120;
        QTest::newRow("129") << "129"
                             << "136"
                             << "" << 121;
        QTest::newRow("136") << "136"
                             << "136"
                             << "" << 121;
        QTest::newRow("143") << "143"
                             << "136"
                             << "" << 121;
        QTest::newRow("144") << "144"
                             << "152"
                             << "" << 122;
        QTest::newRow("160") << "160"
                             << "152"
                             << "" << 122;
        QTest::newRow("176") << "176"
                             << "184"
                             << "" << 124;
        QTest::newRow("200") << "200"
                             << "200"
                             << "" << 125;
        QTest::newRow("1000") << "1000"
                              << "1000"
                              << "" << 175;
        QTest::newRow("2199") << "2199"
                              << "2200"
                              << "" << 250;
        QTest::newRow("2200") << "2200"
                              << "2200"
                              << "" << 250;
        QTest::newRow("2201") << "2201"
                              << "2200" << kMaximum << 250;
        QTest::newRow("5000") << "5000"
                              << "2200" << kMaximum << 250;
        QTest::newRow("empty") << ""
                               << "0" << kRequiredMa << 0;
    }
    void vtr2LeavingABox() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QFETCH(int, code);
        ActiveShell shell(50);
        ParameterForm* f = shell.open("frmVtr2CurrentSense");
        // The thresholds are three blocks of 32 bytes: red 119-150, yellow 151-182 and green
        // 183-214. Yellow box 9 is byte 151 + 9 = 160.
        QLineEdit* box = Box(f, Arr("txtYOutThresh", 9));
        QVERIFY(TypeOver(box, typed));
        if (typed.isEmpty()) QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), typed);
        if (!message.isEmpty()) shell.dialogs.answer(DialogAnswer::Ok);
        Leave(box, Button(f, Arr("chkGOutEnable", 9)));
        QCOMPARE(box->text(), shown);
        if (message.isEmpty()) {
            QVERIFY(shell.dialogs.messages().empty());
        } else {
            QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
            QCOMPARE(shell.dialogs.messages()[0].title, QStringLiteral("Data Entry Error"));
            QCOMPARE(shell.dialogs.messages()[0].text, message);
            QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), kWindowWaitMs);
            // The substituted 2200 is left selected after the message.
            if (message == kMaximum) QCOMPARE(box->selectedText(), QStringLiteral("2200"));
        }
        Save(f);
        QCOMPARE(int(shell.state.KeyBuffer()[150 + 10]), code);
    }

    // Alt+S while still in the box saves what leaving it would have made of the entry.
    void vtr2SaveFromInsideABox() {
        ActiveShell shell(50);
        ParameterForm* f = shell.open("frmVtr2CurrentSense");
        QLineEdit* box = Box(f, Arr("txtROutThresh", 0));
        QVERIFY(TypeOver(box, QStringLiteral("5000")));
        shell.dialogs.answer(DialogAnswer::Ok);
        // Alt+S from inside the box runs the same check as leaving it: 5000 raises the maximum
        // message and is saved as code 250 in red channel 1's byte 119.
        QTest::keyClick(box, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QCOMPARE(shell.dialogs.messages()[0].text, kMaximum);
        QCOMPARE(int(shell.state.KeyBuffer()[119]), 250);
    }

    // Stored codes show as milliamps and an unchanged save writes them back, the codes above
    // 250 included.
    void vtr2StoredCodes() {
        FormShell shell(50);
        KeyImage image = shell.state.KeyBuffer();
        // Codes above 250 follow the same 16 mA steps past 2200, for example 255 gives 120 + 16 *
        // 135 = 2280. They are written back unchanged.
        const int codes[] = {0, 5, 120, 121, 200, 250, 251, 255};
        const char* shown[] = {"0", "5", "120", "136", "1400", "2200", "2216", "2280"};
        for (int i = 0; i < 8; ++i) image[183 + i] = static_cast<std::uint8_t>(codes[i]);
        shell.load(image);
        ParameterForm* f = shell.open("frmVtr2CurrentSense");
        for (int i = 0; i < 8; ++i)
            QCOMPARE(Box(f, Arr("txtGOutThresh", i))->text(), QString::fromLatin1(shown[i]));
        // Loading values, even ones past the cap, does not make the form dirty.
        QVERIFY(!f->FormDirty());
        Save(f);
        for (int i = 0; i < 8; ++i) QCOMPARE(int(shell.state.KeyBuffer()[183 + i]), codes[i]);
    }

    void vtr2EnableBits() {
        FormShell shell(50);
        ParameterForm* f = shell.open("frmVtr2CurrentSense");
        // Clear All first, so that only the three ticked bits remain.
        Button(f, QStringLiteral("cmdOutClearAll"))->click();
        Tick(f, Arr("chkROutEnable", 0), true);
        Tick(f, Arr("chkYOutEnable", 8), true);
        Tick(f, Arr("chkGOutEnable", 31), true);
        Save(f);
        const KeyImage& k = shell.state.KeyBuffer();
        // The enables are red 107-110, yellow 111-114 and green 115-118, with the lowest channel
        // in bit 0 of each byte. Red 1 gives byte 107 = 1, yellow 9 gives byte 112 = 1, and green
        // 32 gives bit 7 of byte 118 = 0x80.
        QCOMPARE(Bytes(k, 107, 118), (std::vector<int>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80}));
    }

    // The common controls, Set to Disabled and Set to Default against ChMax.
    void vtr2CommonControls_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("chMax");
        QTest::newRow("32 channels") << 50 << 32;
        QTest::newRow("28 channels") << 51 << 28;
    }
    void vtr2CommonControls() {
        QFETCH(int, model);
        QFETCH(int, chMax);
        ActiveShell shell(model, chMax);
        ParameterForm* f = shell.open("frmVtr2CurrentSense");
        const char* enables[] = {"chkROutEnable", "chkYOutEnable", "chkGOutEnable"};
        const char* boxes[] = {"txtROutThresh", "txtYOutThresh", "txtGOutThresh"};
        auto ticked = [&](int n) {
            int count = 0;
            for (const char* e : enables) count += Button(f, Arr(e, n - 1))->isChecked();
            return count;
        };
        auto thresholds = [&](int n) {
            QStringList t;
            for (const char* b : boxes) t << Box(f, Arr(b, n - 1))->text();
            return t.join(QLatin1Char(','));
        };
        Button(f, QStringLiteral("cmdOutEnableAll"))->click();
        for (int n = 1; n <= 32; ++n) QCOMPARE(ticked(n), 3);
        Button(f, QStringLiteral("cmdClear"))->click();
        // Set to Disabled clears only channels up to chMax; channels above it keep their ticks.
        for (int n = 1; n <= 32; ++n) QCOMPARE(ticked(n), n <= chMax ? 0 : 3);
        Button(f, QStringLiteral("cmdOutClearAll"))->click();
        for (int n = 1; n <= 32; ++n) QCOMPARE(ticked(n), 0);

        QLineEdit* all = Box(f, QStringLiteral("txtOutThresh"));
        QVERIFY(TypeOver(all, QStringLiteral("150")));
        // Leaving the box for its Set button puts the value on the grid first.
        Leave(all, Button(f, QStringLiteral("cmdOutThreshAll")));
        // 150 mA is 1.875 steps above 120, so it snaps to 152.
        QCOMPARE(all->text(), QStringLiteral("152"));
        Button(f, QStringLiteral("cmdOutThreshAll"))->click();
        for (int n = 1; n <= 32; ++n) QCOMPARE(thresholds(n), QStringLiteral("152,152,152"));

        // Set to Default ticks and sets 20 mA only on channels up to chMax, and resets the common
        // box to 20. Channels above chMax keep 152, so with 28 channels red byte 150 (channel 32)
        // stays code 122, and byte 110 has only bits 0-3 (channels 25-28).
        Button(f, QStringLiteral("cmdDefault"))->click();
        for (int n = 1; n <= 32; ++n) {
            QCOMPARE(ticked(n), n <= chMax ? 3 : 0);
            QCOMPARE(thresholds(n),
                     n <= chMax ? QStringLiteral("20,20,20") : QStringLiteral("152,152,152"));
        }
        QCOMPARE(all->text(), QStringLiteral("20"));
        Save(f);
        const KeyImage& k = shell.state.KeyBuffer();
        QCOMPARE(int(k[119]), 20);
        QCOMPARE(int(k[150]), chMax == 32 ? 20 : 122);
        const int top = chMax == 32 ? 0xFF : 0x0F;
        QCOMPARE(Bytes(k, 107, 110), (std::vector<int>{0xFF, 0xFF, 0xFF, top}));
    }

    // Every threshold box is on the Tab chain, in channel order with its enable.
    void vtr2TabReachesEveryBox() {
        // Walks the focus chain from red enable 1 and keeps the chk/txt controls inside the form.
        // The walk stops when it returns to the start, or at 200 names if it never does. The first
        // 192 names must alternate enable and box for red, yellow and green, channel by channel.
        FormShell shell(50);
        ParameterForm* f = shell.open("frmVtr2CurrentSense");
        QStringList expected;
        for (int n = 0; n < 32; ++n)
            for (const char* c : {"R", "Y", "G"})
                expected << Arr(qPrintable(QStringLiteral("chk%1OutEnable").arg(c)), n)
                         << Arr(qPrintable(QStringLiteral("txt%1OutThresh").arg(c)), n);
        QStringList chain;
        QWidget* first = Button(f, Arr("chkROutEnable", 0));
        QWidget* w = first;
        do {
            if (f->isAncestorOf(w) && (w->objectName().startsWith(QStringLiteral("chk")) ||
                                       w->objectName().startsWith(QStringLiteral("txt"))))
                chain << w->objectName();
            w = w->nextInFocusChain();
        } while (w != first && chain.size() < 200);
        QCOMPARE(chain.mid(0, expected.size()), expected);
    }

    void closingAsksWithTheCategoryText_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Vtr") << 41 << "frmVtrCurrentSense"
                             << "Current Sense";
        QTest::newRow("Vtr2") << 50 << "frmVtr2CurrentSense"
                              << "Current Sense v2";
    }
    void closingAsksWithTheCategoryText() {
        QFETCH(int, model);
        QFETCH(QString, form);
        QFETCH(QString, caption);
        FormShell shell(model);
        ParameterForm* f = shell.open(qPrintable(form));
        Button(f, QStringLiteral("cmdDefault"))->click();
        // The tick makes the form dirty, so Close asks its question. No is queued as the answer,
        // and only the question's title and text are checked.
        Tick(f, model == 41 ? Arr("chkEnable", 3) : Arr("chkROutEnable", 30), true);
        shell.dialogs.answer(DialogAnswer::No);
        Button(f, QStringLiteral("cmdClose"))->click();
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QCOMPARE(shell.dialogs.messages()[0].title, caption);
        QCOMPARE(shell.dialogs.messages()[0].text,
                 QStringLiteral("Current Sense parameters have been modified.\r\nClosing this "
                                "form will cause changes to be lost.\r\n\r\nClose Current Sense "
                                "Parameter form?"));
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(CurrentSenseFormsTest)
#include "current_sense_forms_test.moc"
