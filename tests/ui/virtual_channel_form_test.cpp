// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual-channel windows of the Vtr and Vtr2 families: the assignment bytes through the
// source and colour lists, how odd stored bytes are shown and saved, the greyed colour lists
// and the defaults.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include "form_test_support.h"
#include "params/channels.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Object name of the source list of row k. The 12 rows run 0 to 11, three per virtual channel: row
// k belongs to channel 29 + k / 3 and is its red, yellow or green source as k % 3 is 0, 1 or 2, so
// row 4 is the yellow source of CH30.
QString Source(int k) {
    return ArrayName(QStringLiteral("cmbSource"), k);
}
QString Colour(int k) {
    return ArrayName(QStringLiteral("cmbColor"), k);
}

// Offset in the key image of row 0's byte, with the 12 rows' bytes following one per row. Model 41
// keeps them from 160 and every other model from 229, so row 7 of model 41 is byte 167.
std::size_t Base(int model) {
    return model == 41 ? 160 : 229;
}

}  // namespace

class VirtualChannelFormTest : public QObject {
    Q_OBJECT
  private slots:
    // Each test function gets its own IsolatedSettings, dropped again in cleanup, so stored
    // settings cannot carry from one test to the next.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void captionsAndLists_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("labels");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("firstChannel");  // list entry 1
        QTest::addColumn<QString>("lastChannel");   // list entry 28
        // Model 41 opens the Vtr window and model 50 the Vtr2 window; without labels both source
        // lists read CH 1 to CH 28.
        QTest::newRow("Vtr") << 41 << false << "frmVtrVirtual"
                             << "CH 1"
                             << "CH 28";
        QTest::newRow("Vtr2") << 50 << false << "frmVtr2Virtual"
                              << "CH 1"
                              << "CH 28";
        // Labels as returned, leading blank and all.
        QTest::newRow("Vtr2 labels")
            << 50 << true << "frmVtr2Virtual"
            << QStringLiteral("CH ") + QString::fromStdString(ChannelLabel(1, true, 50)) << "CH 28";
    }
    void captionsAndLists() {
        QFETCH(int, model);
        QFETCH(bool, labels);
        QFETCH(QString, form);
        QFETCH(QString, firstChannel);
        QFETCH(QString, lastChannel);
        FormShell shell(model, 1, 32, labels);
        ParameterForm* f = shell.open(qPrintable(form));
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("Virtual Channels"));
        QCOMPARE(
            Control<QLabel>(f, QStringLiteral("lblNote1"))->text(),
            QStringLiteral("Select the Source Channel and Color input for each Virtual Channel:"));
        QStringList titles;
        for (QGroupBox* g : f->findChildren<QGroupBox*>()) titles << g->title();
        // Exactly four group boxes, in this order, one per virtual channel.
        QCOMPARE(titles, (QStringList{"CH29", "CH30", "CH31", "CH32"}));
        // Checks all 12 rows: each source list holds None plus 28 channels, and each colour list
        // holds the three colours in red, yellow, green order.
        for (int k = 0; k < 12; ++k) {
            const QString row[] = {"Red Source:", "Yellow Source:", "Green Source:"};
            QCOMPARE(Control<QLabel>(f, ArrayName(QStringLiteral("Label1"), k))->text(),
                     row[k % 3]);
            QComboBox* source = List(f, Source(k));
            QCOMPARE(source->count(), 29);
            QCOMPARE(source->itemText(0), QStringLiteral("None"));
            QCOMPARE(source->itemText(1), firstChannel);
            QCOMPARE(source->itemText(28), lastChannel);
            QComboBox* colour = List(f, Colour(k));
            QCOMPARE(colour->count(), 3);
            QCOMPARE(colour->itemText(0) + colour->itemText(1) + colour->itemText(2),
                     QStringLiteral("RedYelGrn"));
        }
    }

    // The edits of the examples reach exactly their byte.
    void choicesReachTheirByte_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("colour");  // list position
        QTest::addColumn<int>("stored");
        // The byte holds the source channel in bits 0-4 and the colour's list position plus 1 in
        // bits 5-6: green (position 2) from channel 6 is 6 | 3 << 5 = 0x66, red from 28 is 28 | 1
        // << 5 = 0x3C, and yellow from 1 is 1 | 2 << 5 = 0x41.
        QTest::newRow("Vtr ch30 yellow from ch6 green") << 41 << 4 << 6 << 2 << 0x66;
        QTest::newRow("Vtr2 ch29 red from ch28 red") << 50 << 0 << 28 << 0 << 0x3C;
        QTest::newRow("Vtr2 ch32 green from ch1 yellow") << 50 << 11 << 1 << 1 << 0x41;
    }
    void choicesReachTheirByte() {
        QFETCH(int, model);
        QFETCH(int, row);
        QFETCH(int, source);
        QFETCH(int, colour);
        QFETCH(int, stored);
        FormShell shell(model);
        KeyImage image = shell.state.KeyBuffer();
        // Zeroes all 12 bytes first, so the loop at the end can demand 0 from every row but the
        // edited one.
        for (int k = 0; k < 12; ++k) image[Base(model) + k] = 0;
        shell.load(image);
        ParameterForm* f = shell.open(model == 41 ? "frmVtrVirtual" : "frmVtr2Virtual");
        List(f, Source(row))->setCurrentIndex(source);
        // Picking a source must enable the row's colour list before a colour can be chosen.
        QVERIFY(List(f, Colour(row))->isEnabled());
        List(f, Colour(row))->setCurrentIndex(colour);
        QVERIFY(f->FormDirty());
        Save(f);
        const KeyImage& saved = shell.state.KeyBuffer();
        // Only the edited row's byte changes; the other 11 still hold the 0 loaded.
        for (int k = 0; k < 12; ++k) QCOMPARE(int(saved[Base(model) + k]), k == row ? stored : 0);
        QVERIFY(CheckBufferCRC(saved));
        // A save clears the dirty flag.
        QVERIFY(!f->FormDirty());
    }

    // What a stored byte shows and what an unchanged save makes of it.
    void storedBytesShownAndSaved_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("source");    // shown list position
        QTest::addColumn<int>("colour");    // shown list position, -1 none
        QTest::addColumn<bool>("enabled");  // colour list
        QTest::addColumn<int>("saved");
        // Sources outside 1 to 28 (31, 29) show None and save 0 whatever colour bits they carry.
        // Without a source the colour list is greyed and shows the row's own colour, row % 3, not
        // the stored one: row 1 shows 1, and row 3 shows 0 although its byte carries colour bits.
        // A source with colour 0 shows no colour (-1) but leaves the list enabled.
        QTest::newRow("source 31 is None") << 1 << 0x1F << 0 << 1 << false << 0;
        QTest::newRow("source 29 with colour is None") << 2 << 0x7D << 0 << 2 << false << 0;
        QTest::newRow("source 5 without colour") << 0 << 0x05 << 5 << -1 << true << 0x05;
        QTest::newRow("green from 6") << 4 << 0x66 << 6 << 2 << true << 0x66;
        QTest::newRow("colour without source") << 3 << 0x60 << 0 << 0 << false << 0;
        // Bit 7 is spare: the colour of bits 5-6 shows and stays, bit 7 is written 0.
        QTest::newRow("bit 7 with red from 6") << 5 << 0xA6 << 6 << 0 << true << 0x26;
        QTest::newRow("bit 7 with green from 28") << 6 << 0xFC << 28 << 2 << true << 0x7C;
        QTest::newRow("bit 7 without colour") << 7 << 0x85 << 5 << -1 << true << 0x05;
        QTest::newRow("bit 7 alone") << 8 << 0x80 << 0 << 2 << false << 0;
    }
    void storedBytesShownAndSaved() {
        QFETCH(int, row);
        QFETCH(int, stored);
        QFETCH(int, source);
        QFETCH(int, colour);
        QFETCH(bool, enabled);
        QFETCH(int, saved);
        // Both families decode the byte alike; only the offset from Base differs.
        for (int model : {41, 50}) {
            FormShell shell(model);
            KeyImage image = shell.state.KeyBuffer();
            image[Base(model) + row] = static_cast<std::uint8_t>(stored);
            shell.load(image);
            ParameterForm* f = shell.open(model == 41 ? "frmVtrVirtual" : "frmVtr2Virtual");
            QCOMPARE(List(f, Source(row))->currentIndex(), source);
            QCOMPARE(List(f, Colour(row))->currentIndex(), colour);
            QCOMPARE(List(f, Colour(row))->isEnabled(), enabled);
            // The form counts as modified as soon as it opens when saving would rewrite the stored
            // byte, and as clean when the save gives back the same byte.
            QCOMPARE(f->FormDirty(), saved != stored);
            Save(f);
            QCOMPARE(int(shell.state.KeyBuffer()[Base(model) + row]), saved);
        }
    }

    // Choosing a channel enables the colour list; choosing None again greys it, and the row
    // saves 0 whatever colour it shows.
    void noneAgainSavesZero() {
        // Row 7 of model 41 is CH31's yellow source, stored at byte 160 + 7 = 167.
        FormShell shell(41);
        ParameterForm* f = shell.open("frmVtrVirtual");
        QComboBox* source = List(f, Source(7));
        QComboBox* colour = List(f, Colour(7));
        // The default image leaves this row without a source, so its colour list starts greyed.
        QVERIFY(!colour->isEnabled());
        source->setCurrentIndex(12);
        QVERIFY(colour->isEnabled());
        colour->setCurrentIndex(0);
        source->setCurrentIndex(0);
        QVERIFY(!colour->isEnabled());
        QCOMPARE(colour->currentIndex(), 0);
        // Back at None the row would save the same 0 it loaded, so the form is not dirty although
        // both lists were changed.
        QVERIFY(!f->FormDirty());
        Save(f);
        QCOMPARE(int(shell.state.KeyBuffer()[167]), 0);
    }

    void defaultsClearEveryRow() {
        FormShell shell(50);
        KeyImage image = shell.state.KeyBuffer();
        // Gives every row a source and a colour first: 0x21 + k is channel 1 + k with colour bits
        // 1, so each row starts enabled and nonzero.
        for (int k = 0; k < 12; ++k) image[229 + k] = static_cast<std::uint8_t>(0x21 + k);
        shell.load(image);
        ParameterForm* f = shell.open("frmVtr2Virtual");
        // Default resets only the lists: every source goes to None and every colour to the row's
        // own colour, greyed.
        Button(f, QStringLiteral("cmdDefault"))->click();
        for (int k = 0; k < 12; ++k) {
            QCOMPARE(List(f, Source(k))->currentIndex(), 0);
            QCOMPARE(List(f, Colour(k))->currentIndex(), k % 3);
            QVERIFY(!List(f, Colour(k))->isEnabled());
        }
        QCOMPARE(int(shell.state.KeyBuffer()[229]), 0x21);  // nothing written yet
        Save(f);
        // After Save all 12 bytes are 0, since a None source saves 0.
        for (int k = 0; k < 12; ++k) QCOMPARE(int(shell.state.KeyBuffer()[229 + k]), 0);
    }

    void closingAsksWithTheCategoryText() {
        FormShell shell(41);
        ParameterForm* f = shell.open("frmVtrVirtual");
        // One changed source makes the form dirty, so Close asks first; answering No keeps the
        // window open, and exactly one question is asked.
        List(f, Source(0))->setCurrentIndex(3);
        shell.dialogs.answer(DialogAnswer::No);
        Button(f, QStringLiteral("cmdClose"))->click();
        QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
        QCOMPARE(shell.dialogs.messages()[0].text,
                 QStringLiteral("Virtual Channel parameters have been modified.\r\nClosing this "
                                "form will cause changes to be lost.\r\n\r\nClose Virtual "
                                "Channel Parameter form?"));
        QVERIFY(shell.window->findChildWindow(QStringLiteral("frmVtrVirtual")));
    }

  private:
    // Replaced for each test by init and dropped in cleanup.
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(VirtualChannelFormTest)
#include "virtual_channel_form_test.moc"
