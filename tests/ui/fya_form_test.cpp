// SPDX-License-Identifier: GPL-3.0-or-later
// The flashing-yellow-arrow windows of the Vtr and Vtr2 families: pair bytes through the lists
// and boxes, the Vtr2 pairs at the end of the image, the trap interlock, the defaults and the
// application-specific area warning.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include "app/version.h"
#include "form_test_support.h"
#include "params/channels.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Pairs are numbered from 1 as in the captions, while the control arrays are indexed from 0, so
// pair 1 names element 0 of the array.
QString At(const char* array, int pair) {
    return ArrayName(QString::fromLatin1(array), pair - 1);
}

// Model 41 opens the Vtr form; any other model, here 50, opens the Vtr2 form.
const char* FormName(int model) {
    return model == 41 ? "frmVtrFYA" : "frmVtr2FYA";
}

// A shell whose image has every FYA byte of the family 0.
struct FyaShell : FormShell {
    // Sets to 0 each byte of every range the family's form claims, with each range running from
    // first to last inclusive, then loads the result. The form therefore opens on unticked boxes
    // and known channel bytes before a test writes its own values.
    explicit FyaShell(int model, bool labels = false) : FormShell(model, 1, 32, labels) {
        KeyImage image = state.KeyBuffer();
        for (const ByteRange& r : FindForm(FormName(model))->byteRanges())
            for (std::size_t i = r.first; i <= r.last; ++i) image[i] = 0;
        load(image);
    }
    // The form is picked from the target model held in the shell's state, so it matches the model
    // given to the constructor.
    ParameterForm* open() { return FormShell::open(FormName(state.options.TargetModel)); }
};

}  // namespace

class FyaFormTest : public QObject {
    Q_OBJECT
  private slots:
    // Each test function gets a fresh IsolatedSettings, which cleanup drops, so settings written
    // by one test do not reach the next.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    // Vtr shows six pairs and Vtr2 shows eight, each with channel labels off and on.
    void captionsAndLists_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("labels");
        QTest::addColumn<int>("pairs");
        QTest::newRow("Vtr") << 41 << false << 6;
        QTest::newRow("Vtr labels") << 41 << true << 6;
        QTest::newRow("Vtr2") << 50 << false << 8;
        QTest::newRow("Vtr2 labels") << 50 << true << 8;
    }
    // Counts the group boxes titled FYA #, checks that the last one carries the count and that no
    // control exists one past it, then checks each pair's captions and lists.
    void captionsAndLists() {
        QFETCH(int, model);
        QFETCH(bool, labels);
        QFETCH(int, pairs);
        FyaShell shell(model, labels);
        ParameterForm* f = shell.open();
        QCOMPARE(f->windowTitle(), QStringLiteral("Flashing Yellow Arrow (FYA)"));
        QStringList titles;
        for (QGroupBox* g : f->findChildren<QGroupBox*>())
            if (g->title().startsWith(QStringLiteral("FYA #"))) titles << g->title();
        QCOMPARE(titles.size(), pairs);
        QCOMPARE(titles.last(), QStringLiteral("FYA #%1").arg(pairs));
        QVERIFY(!f->findChild<QWidget*>(At("chkFYAEnable", pairs + 1)));
        // Only channel 3's text goes through ChannelLabel, so only it follows the labels setting;
        // channel 32 is expected as plain CH 32 in every row.
        const QString ch3 =
            QStringLiteral("CH ") + QString::fromStdString(ChannelLabel(3, labels, model));
        for (int k = 1; k <= pairs; ++k) {
            QCOMPARE(Button(f, At("chkFYAEnable", k))->text(),
                     QStringLiteral("FYA Channel Enable"));
            QCOMPARE(Button(f, At("chkFlashRateEnable", k))->text(),
                     QStringLiteral("Flash Rate Detect"));
            QCOMPARE(Button(f, At("chkRYEnable", k))->text(), QStringLiteral("Red-Yellow Enable"));
            QCOMPARE(Button(f, At("chkTrapEnable", k))->text(),
                     QStringLiteral("Yellow Trap Detect"));
            // The OLP list has no None entry: it holds 32 items with channel n at index n-1, so CH
            // 3 is at index 2 and CH 32 at index 31.
            QComboBox* olp = List(f, At("cmbOLPchannel", k));
            QCOMPARE(olp->count(), 32);
            QCOMPARE(olp->itemText(2), ch3);
            QCOMPARE(olp->itemText(31), QStringLiteral("CH 32"));
            // These lists start with None, giving 33 items with channel n at index n.
            for (const char* name : {"cmbGAchannel", "cmbOppThruchannel"}) {
                QComboBox* list = List(f, At(name, k));
                QCOMPARE(list->count(), 33);
                QCOMPARE(list->itemText(0), QStringLiteral("None"));
                QCOMPARE(list->itemText(3), ch3);
                QCOMPARE(list->itemText(32), QStringLiteral("CH 32"));
            }
            QCOMPARE(qobject_cast<QGroupBox*>(olp->parentWidget())->title(),
                     QStringLiteral("OLP Channel (R,Y,fY)"));
            QCOMPARE(
                qobject_cast<QGroupBox*>(List(f, At("cmbGAchannel", k))->parentWidget())->title(),
                QStringLiteral("Protected Channel (G)"));
            QCOMPARE(qobject_cast<QGroupBox*>(List(f, At("cmbOppThruchannel", k))->parentWidget())
                         ->title(),
                     QStringLiteral("Opposing Thru Channel"));
        }
        auto* note = f->findChild<QLabel*>(QStringLiteral("lblFYA_MFG"));
        // The firmware note for pairs 7 and 8 exists on the Vtr2 form only.
        QCOMPARE(note != nullptr, model == 50);
        if (note)
            QCOMPARE(note->text(), QStringLiteral("NOTE: FYA Pairs #7 and #8 are only supported by "
                                                  "the VTRip3316 with firmware version xx20 or "
                                                  "higher."));
    }

    // A pair set through the controls, and the three bytes it writes.
    void pairReachesItsBytes_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("pair");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<int>("olp");  // channel
        QTest::addColumn<bool>("flashRate");
        QTest::addColumn<int>("protectedChannel");  // 0 none
        QTest::addColumn<bool>("redYellow");
        QTest::addColumn<int>("opposing");
        QTest::addColumn<bool>("trap");
        QTest::addColumn<QList<int>>("offsets");  // OLP, protected, opposing
        QTest::addColumn<QList<int>>("bytes");
        // In these rows the OLP byte holds channel minus 1 in its low bits, plus 0x20 for enable
        // and 0x40 for flash rate: channel 9 with both gives 8|0x20|0x40 = 0x68. The protected and
        // opposing bytes hold the channel itself (0 for None), plus 0x40 for red-yellow or trap:
        // channel 1 gives 0x41 and channel 2 gives 0x42.
        QTest::newRow("Vtr #1 everything on")
            << 41 << 1 << true << 9 << true << 1 << true << 2 << true << QList<int>{284, 290, 296}
            << QList<int>{0x68, 0x41, 0x42};
        // Vtr places pair k at 284, 290 and 296 plus k-1, so pair 6 lands on 289, 295 and 301.
        QTest::newRow("Vtr #6 plain")
            << 41 << 6 << false << 27 << false << 21 << false << 22 << false
            << QList<int>{289, 295, 301} << QList<int>{26, 21, 22};
        // Vtr2 pairs 1 to 6 start at 353, 359 and 365. OLP channel 32 with enable is 31|0x20 =
        // 0x3F, and opposing None without trap stays 0.
        QTest::newRow("Vtr2 #1") << 50 << 1 << true << 32 << false << 32 << false << 0 << false
                                 << QList<int>{353, 359, 365} << QList<int>{0x3F, 32, 0};
        QTest::newRow("Vtr2 #6") << 50 << 6 << false << 1 << true << 0 << true << 5 << true
                                 << QList<int>{358, 364, 370} << QList<int>{0x40, 0x40, 0x45};
        // Pairs 7 and 8 sit at the top of the image in falling order, OLP first: 509, 508 and 507
        // for pair 7, then 506, 505 and 504 for pair 8. OLP 27 enabled is 26|0x20 = 0x3A.
        QTest::newRow("Vtr2 #7 enabled OLP 27")
            << 50 << 7 << true << 27 << false << 0 << false << 0 << false
            << QList<int>{509, 508, 507} << QList<int>{0x3A, 0, 0};
        // Protected 20 with red-yellow is 20|0x40 = 0x54, and opposing 24 with trap is 24|0x40 =
        // 0x58.
        QTest::newRow("Vtr2 #8 at 504..506")
            << 50 << 8 << false << 28 << false << 20 << true << 24 << true
            << QList<int>{506, 505, 504} << QList<int>{27, 0x54, 0x58};
    }
    // Sets all seven controls of one pair and saves. It then checks the three bytes, checks that
    // every other byte below 510 kept its value, and checks that the saved image passes its CRC
    // check.
    void pairReachesItsBytes() {
        QFETCH(int, model);
        QFETCH(int, pair);
        QFETCH(bool, enable);
        QFETCH(int, olp);
        QFETCH(bool, flashRate);
        QFETCH(int, protectedChannel);
        QFETCH(bool, redYellow);
        QFETCH(int, opposing);
        QFETCH(bool, trap);
        QFETCH(QList<int>, offsets);
        QFETCH(QList<int>, bytes);
        FyaShell shell(model);
        ParameterForm* f = shell.open();
        const KeyImage before = shell.state.KeyBuffer();
        Tick(f, At("chkFYAEnable", pair), enable);
        // With no None entry in the OLP list, channel olp is at index olp-1; the other two lists
        // take the channel number as the index.
        List(f, At("cmbOLPchannel", pair))->setCurrentIndex(olp - 1);
        Tick(f, At("chkFlashRateEnable", pair), flashRate);
        List(f, At("cmbGAchannel", pair))->setCurrentIndex(protectedChannel);
        Tick(f, At("chkRYEnable", pair), redYellow);
        Tick(f, At("chkTrapEnable", pair), trap);
        List(f, At("cmbOppThruchannel", pair))->setCurrentIndex(opposing);
        Save(f);
        const KeyImage& saved = shell.state.KeyBuffer();
        for (int i = 0; i < 3; ++i) QCOMPARE(int(saved[offsets[i]]), bytes[i]);
        for (std::size_t i = 0; i < 510; ++i)
            if (!offsets.contains(int(i))) QCOMPARE(saved[i], before[i]);
        QVERIFY(CheckBufferCRC(saved));
    }

    // What a stored byte shows, and what an unchanged save makes of it.
    void storedBytesShownAndSaved_data() {
        QTest::addColumn<int>("field");  // 1 protected, 2 opposing
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");  // list position
        QTest::addColumn<bool>("option");
        QTest::addColumn<int>("saved");
        // In these rows the low six bits give the channel, shown as None when 0 or above 32; bit 6
        // gives the box, and bit 7 is ignored. For example, 0x85 shows channel 5 unticked and
        // saves as 0x05, and 0x7F shows None ticked and saves as 0x40.
        QTest::newRow("protected 0x40: None with red-yellow") << 1 << 0x40 << 0 << true << 0x40;
        QTest::newRow("protected 33 is None") << 1 << 0x21 << 0 << false << 0;
        QTest::newRow("protected 63 with option") << 1 << 0x7F << 0 << true << 0x40;
        QTest::newRow("protected bit 7 dropped") << 1 << 0x85 << 5 << false << 0x05;
        QTest::newRow("opposing 0x21 is None") << 2 << 0x21 << 0 << false << 0;
        QTest::newRow("opposing 32 with trap") << 2 << 0x60 << 32 << true << 0x60;
        // 0x68 is 0x40 plus channel 40, which is past the list's 32, so it shows None with trap
        // ticked and saves as 0x40.
        QTest::newRow("opposing 40 with trap") << 2 << 0x68 << 0 << true << 0x40;
    }
    // Runs each row against both families, on pair 3 of Vtr and pair 7 of Vtr2.
    void storedBytesShownAndSaved() {
        QFETCH(int, field);
        QFETCH(int, stored);
        QFETCH(int, shown);
        QFETCH(bool, option);
        QFETCH(int, saved);
        for (int model : {41, 50}) {
            FyaShell shell(model);
            const std::size_t offset =
                model == 41 ? (field == 1 ? 292 : 298) : (field == 1 ? 508 : 507);  // #3, #7
            const int pair = model == 41 ? 3 : 7;
            KeyImage image = shell.state.KeyBuffer();
            image[offset] = static_cast<std::uint8_t>(stored);
            shell.load(image);
            ParameterForm* f = shell.open();
            const char* list = field == 1 ? "cmbGAchannel" : "cmbOppThruchannel";
            const char* box = field == 1 ? "chkRYEnable" : "chkTrapEnable";
            QCOMPARE(List(f, At(list, pair))->currentIndex(), shown);
            QCOMPARE(Button(f, At(box, pair))->isChecked(), option);
            // A form that has just opened counts as changed exactly when saving it would rewrite
            // the stored byte.
            QCOMPARE(f->FormDirty(), saved != stored);
            Save(f);
            QCOMPARE(int(shell.state.KeyBuffer()[offset]), saved);
        }
    }

    // Vtr2: the opposing-thru list is enabled exactly while its trap box is ticked, whether the
    // user or the form sets the box; a greyed list is saved all the same. The Vtr lists stay
    // enabled.
    void trapBoxEnablesTheOpposingList() {
        FyaShell shell(50);
        KeyImage image = shell.state.KeyBuffer();
        // 366 and 367 are the opposing bytes of pairs 2 and 3 (365 plus k-1), and 0x40 is the trap
        // bit.
        image[366] = 0x40 | 9;  // #2: trap on, channel 9
        image[367] = 11;        // #3: trap off, channel 11
        shell.load(image);
        ParameterForm* f = shell.open();
        QVERIFY(List(f, At("cmbOppThruchannel", 2))->isEnabled());
        QComboBox* third = List(f, At("cmbOppThruchannel", 3));
        QVERIFY(!third->isEnabled());
        // A disabled list still shows its stored channel.
        QCOMPARE(third->currentIndex(), 11);
        for (int k : {1, 4, 5, 6, 7, 8}) QVERIFY(!List(f, At("cmbOppThruchannel", k))->isEnabled());
        Tick(f, At("chkTrapEnable", 3), true);
        QVERIFY(third->isEnabled());
        Tick(f, At("chkTrapEnable", 3), false);
        QVERIFY(!third->isEnabled());
        Tick(f, At("chkTrapEnable", 2), false);
        QVERIFY(!List(f, At("cmbOppThruchannel", 2))->isEnabled());
        Save(f);
        // A greyed list keeps its channel on save, and 366 loses only its trap bit, so 0x49
        // becomes 9.
        QCOMPARE(int(shell.state.KeyBuffer()[367]), 11);
        QCOMPARE(int(shell.state.KeyBuffer()[366]), 9);
        // Refilling from the image follows the boxes too.
        image[367] = 0x40 | 11;
        // The local image still holds 0x40|9 at 366, so pair 2 reloads ticked along with pair 3.
        shell.load(image);
        f->RefreshForm();
        QVERIFY(third->isEnabled());

        // The Vtr lists stay enabled even though every trap byte is 0 after the shell's reset.
        FyaShell vtr(41);
        ParameterForm* v = vtr.open();
        for (int k = 1; k <= 6; ++k) QVERIFY(List(v, At("cmbOppThruchannel", k))->isEnabled());
    }

    // Set to Default shows the family's default pairs; nothing is written before a save.
    void defaultsFromTheDefaultImage_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<QList<int>>("channels");  // OLP, protected, opposing per pair
        QTest::newRow("Vtr") << 41 << QList<int>{9,  1, 2, 10, 3,  4,  11, 5,  6,
                                                 12, 7, 8, 25, 17, 18, 27, 21, 22};
        QTest::newRow("Vtr2") << 50 << QList<int>{9,  1,  2,  10, 3,  4,  11, 5,  6,  12, 7,  8,
                                                  25, 17, 21, 26, 18, 22, 27, 19, 23, 28, 20, 24};
    }
    void defaultsFromTheDefaultImage() {
        QFETCH(int, model);
        QFETCH(QList<int>, channels);
        FyaShell shell(model);
        KeyImage image = shell.state.KeyBuffer();
        // The list holds one triple per pair, so 18/3 = 6 pairs for Vtr and 24/3 = 8 for Vtr2.
        const int pairs = int(channels.size()) / 3;
        // Every FYA byte is set to 0x7F so that no control shows its default before Set to Default
        // is pressed.
        for (const ByteRange& r : FindForm(FormName(model))->byteRanges())
            for (std::size_t i = r.first; i <= r.last; ++i) image[i] = 0x7F;
        shell.load(image);
        ParameterForm* f = shell.open();
        Button(f, QStringLiteral("cmdDefault"))->click();
        for (int k = 1; k <= pairs; ++k) {
            // Index plus 1 gives the OLP channel, because that list has no None entry.
            QCOMPARE(List(f, At("cmbOLPchannel", k))->currentIndex() + 1, channels[3 * (k - 1)]);
            QCOMPARE(List(f, At("cmbGAchannel", k))->currentIndex(), channels[3 * (k - 1) + 1]);
            QCOMPARE(List(f, At("cmbOppThruchannel", k))->currentIndex(),
                     channels[3 * (k - 1) + 2]);
            for (const char* box :
                 {"chkFYAEnable", "chkFlashRateEnable", "chkRYEnable", "chkTrapEnable"})
                QVERIFY(!Button(f, At(box, k))->isChecked());
        }
        // The key buffer still equals the loaded image with its CRC recomputed, so Set to Default
        // changed only the controls.
        QCOMPARE(shell.state.KeyBuffer(), [&] {
            KeyImage copy = image;
            SetBufferCRC(copy);
            return copy;
        }());
        Save(f);
        const KeyImage& saved = shell.state.KeyBuffer();
        // After the save, each FYA byte equals the default image's byte.
        for (const ByteRange& r : FindForm(FormName(model))->byteRanges())
            for (std::size_t i = r.first; i <= r.last; ++i)
                QCOMPARE(saved[i], shell.state.DefaultBuffer()[i]);
    }

    // Vtr2 with a key whose application-specific area did not match: the warning comes at
    // every filling until the flag is set, and the bytes show as they are.
    void applicationAreaWarning() {
        const QString text =
            QStringLiteral(
                "The Application Specific Buffer contents read from the Datakey is not "
                "consistent with this version of the Corvane program (v%1.%2).\r\n\r\n"
                "The resulting data shown in the FYA Parameter Form may not be correct.")
                .arg(kVersionMajor)
                .arg(kVersionMinor);
        FyaShell shell(50);
        KeyImage image = shell.state.KeyBuffer();
        // 0x3A at 509 is pair 7's OLP byte, channel 27 enabled (26|0x20), so the form can be seen
        // showing the byte as stored.
        image[509] = 0x3A;
        shell.load(image);
        // Marks the application-specific area as not matching; the Vtr2 form checks this each time
        // it fills.
        shell.state.setAppBufferValid(false);
        // Each opening adds exactly one warning and leaves the flag false. The form is closed and
        // awaited so that the next opening creates it anew.
        for (int opening = 1; opening <= 2; ++opening) {
            // An answer is queued for the warning before each opening.
            shell.dialogs.answer(DialogAnswer::Ok);
            ParameterForm* f = shell.open();
            QCOMPARE(shell.dialogs.messages().size(), std::size_t(opening));
            const MessageRequest m = shell.dialogs.messages().back();
            QCOMPARE(m.title, QStringLiteral("Datakey Application Specific Buffer Error"));
            QCOMPARE(m.text, text);
            QCOMPARE(m.icon, MessageIcon::Critical);
            QCOMPARE(List(f, At("cmbOLPchannel", 7))->currentIndex(), 26);
            QVERIFY(Button(f, At("chkFYAEnable", 7))->isChecked());
            QVERIFY(!shell.state.AppBufferValid());
            Button(f, QStringLiteral("cmdClose"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(!shell.window->findChildWindow(QStringLiteral("frmVtr2FYA")),
                                     kWindowWaitMs);
        }
        // Two answers are queued, one for the opening and one for the refill, which takes the
        // count from 2 to 4.
        shell.dialogs.answer(DialogAnswer::Ok).answer(DialogAnswer::Ok);
        ParameterForm* f = shell.open();
        f->RefreshForm();  // refilled while open: warned again
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{4});
        Button(f, QStringLiteral("cmdClose"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shell.window->findChildWindow(QStringLiteral("frmVtr2FYA")),
                                 kWindowWaitMs);

        // With the flag set, opening and refilling add no message, and the count stays at 4.
        shell.state.setAppBufferValid(true);
        f = shell.open();
        f->RefreshForm();
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{4});

        // The Vtr family has no such area.
        FyaShell vtr(41);
        vtr.state.setAppBufferValid(false);
        vtr.open();
        QVERIFY(vtr.dialogs.messages().empty());
    }

    // Ticking pair 2's enable box makes the form changed, so Close asks first. Answering No keeps
    // the form open, as the last check shows.
    void closingAsksWithTheCategoryText() {
        FyaShell shell(41);
        ParameterForm* f = shell.open();
        Tick(f, At("chkFYAEnable", 2), true);
        shell.dialogs.answer(DialogAnswer::No);
        Button(f, QStringLiteral("cmdClose"))->click();
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QCOMPARE(shell.dialogs.messages()[0].text,
                 QStringLiteral("Flashing Yellow Arrow parameters have been modified.\r\nClosing "
                                "this form will cause changes to be lost.\r\n\r\nClose Flashing "
                                "Yellow Arrow Parameter form?"));
        QVERIFY(shell.window->findChildWindow(QStringLiteral("frmVtrFYA")));
    }

  private:
    // Owns the test's isolated settings between init and cleanup.
    std::unique_ptr<IsolatedSettings> settings_;
};

// Expands to the main function that runs each private slot above as a test.
QTEST_MAIN(FyaFormTest)
#include "fya_form_test.moc"
