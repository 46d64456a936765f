// SPDX-License-Identifier: GPL-3.0-or-later
// The permissive matrix windows of the three families: pair numbering through the boxes, the
// two Vtr2 halves over their own bytes, the Rpn matrix kept triangular, and the captions.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include "form_test_support.h"
#include "params/permissives.h"
#include "params/ui/permissive_form.h"

using namespace corvane;
using namespace corvane::test;

namespace {

QString PairBox(int a, int b) {
    return QStringLiteral("chkCh(%1)").arg(PermissivePairIndex(a, b));
}
QString RpnBox(int r, int c) {
    return QStringLiteral("chkCh(%1)").arg((r - 1) * 18 + (c - 1));
}

int VisibleBoxes(QWidget* form) {
    int n = 0;
    for (QCheckBox* b : form->findChildren<QCheckBox*>())
        if (b->objectName().startsWith(QLatin1String("chkCh(")) && b->isVisibleTo(form)) ++n;
    return n;
}
int AllBoxes(QWidget* form) {
    int n = 0;
    for (QCheckBox* b : form->findChildren<QCheckBox*>())
        if (b->objectName().startsWith(QLatin1String("chkCh("))) ++n;
    return n;
}

}  // namespace

class PermissiveFormsTest : public QObject {
    Q_OBJECT
  private slots:
    void boxesAndFrames();
    void vtrPairBytes_data();
    void vtrPairBytes();
    void vtr2HalvesKeepToTheirBytes();
    void rpnPairBytes_data();
    void rpnPairBytes();
    void rpnLoadNormalisesTheImage();
    void defaultClearsOnlyTheFormsBytes();
    void phasePedCaptions();
    void vtr2ItemOpensBothHalves();
};

void PermissiveFormsTest::boxesAndFrames() {
    FormShell vtr(41);
    ParameterForm* form = vtr.open("frmVtrPermissives");
    QCOMPARE(form->windowTitle(), QStringLiteral("Permissive Channel Pairs"));
    // The 496 boxes are the 32*31/2 unordered pairs of 32 channels, and all of them are shown. Box
    // 495 is the last pair, (31, 32), and carries the higher channel's number, 32.
    QCOMPARE(AllBoxes(form), 496);
    QCOMPARE(VisibleBoxes(form), 496);
    QCOMPARE(Control<QGroupBox>(form, QStringLiteral("frmPermCh(30)"))->title(),
             QStringLiteral("Channel 31"));
    QCOMPARE(Button(form, QStringLiteral("chkCh(495)"))->text(), QStringLiteral("32"));
    // Row 1 holds the 31 pairs (1,2) to (1,32) as boxes 0 to 30. Box 31 is therefore the first box
    // placed in group frmPermCh(1).
    QCOMPARE(Button(form, QStringLiteral("chkCh(31)"))->parentWidget()->objectName(),
             QStringLiteral("frmPermCh(1)"));  // pair (2, 3) starts row 2
    QCOMPARE(Control<QLabel>(form, QStringLiteral("lblNote"))->text(),
             QStringLiteral("A check mark programs a PERMISSIVE channel pair:"));

    FormShell vtr2(50);
    ParameterForm* first = vtr2.open("frmVtr2Permissives1");
    ParameterForm* second = vtr2.open("frmVtr2Permissives2");
    // The two halves split the same 496 boxes and keep the global box numbers. The first half has
    // 376 boxes (31+30+…+16, the pairs whose lower channel is 1 to 16) and ends at chkCh(375); the
    // second half has 120 and begins at chkCh(376).
    QCOMPARE(AllBoxes(first), 376);
    QCOMPARE(AllBoxes(second), 120);
    QVERIFY(first->findChild<QCheckBox*>(QStringLiteral("chkCh(375)")));
    QVERIFY(second->findChild<QCheckBox*>(QStringLiteral("chkCh(376)")));
    QCOMPARE(second->windowTitle(), QStringLiteral("Permissive Channel Pairs  (Ch 17:31)"));
    QCOMPARE(first->windowTitle(), QStringLiteral("Permissive Channel Pairs  (Ch 1:16)"));

    FormShell rpn(8);
    ParameterForm* r = rpn.open("frmRpnPermissives");
    QCOMPARE(AllBoxes(r), 306);
    // All 306 cells exist, but only the 153 above the diagonal (17+16+…+1) are shown. The diagonal
    // and the cells below it stay hidden, which is why (2, 2) is not visible.
    QCOMPARE(VisibleBoxes(r), 153);
    QVERIFY(!Button(r, RpnBox(2, 2))->isVisibleTo(r));
    QCOMPARE(Button(r, RpnBox(17, 18))->text(), QStringLiteral("18"));
}

void PermissiveFormsTest::vtrPairBytes_data() {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    // The expected rows fit box n landing at offset n/8+1, bit 1<<(n%8). Box 0 (1,2) gives offset
    // 1, 0x01; box 30 (1,32) gives offset 4, 0x40; box 31 (2,3) gives offset 4, 0x80; box 495
    // (31,32) gives offset 62, 0x80.
    QTest::newRow("(1,2)") << 1 << 2 << 1 << 0x01;
    QTest::newRow("(1,32)") << 1 << 32 << 4 << 0x40;
    QTest::newRow("(2,3)") << 2 << 3 << 4 << 0x80;
    QTest::newRow("(31,32)") << 31 << 32 << 62 << 0x80;
}

void PermissiveFormsTest::vtrPairBytes() {
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, offset);
    QFETCH(int, value);
    FormShell shell(41);
    ParameterForm* form = shell.open("frmVtrPermissives");
    Tick(form, PairBox(a, b), true);
    Save(form);
    const KeyImage& k = shell.state.KeyBuffer();
    // Every other byte from 1 to 62 must stay zero, so one tick sets exactly one bit of the pair
    // area.
    for (int i = 1; i <= 62; ++i) QCOMPARE(int(k[i]), i == offset ? value : 0);
    // Reading the saved buffer back into the form must tick the same box again, so the layout
    // holds in both directions.
    form->RefreshForm();
    QVERIFY(Button(form, PairBox(a, b))->isChecked());
}

void PermissiveFormsTest::vtr2HalvesKeepToTheirBytes() {
    FormShell shell(50);
    ParameterForm* first = shell.open("frmVtr2Permissives1");
    ParameterForm* second = shell.open("frmVtr2Permissives2");
    // (16,32) is the last box of the first half and (17,18) the first of the second. The two ticks
    // therefore fall on either side of the byte border, at offsets 47 and 48.
    Tick(first, PairBox(16, 32), true);
    Tick(second, PairBox(17, 18), true);
    Save(second);
    QCOMPARE(int(shell.state.KeyBuffer()[48]), 0x01);
    QCOMPARE(int(shell.state.KeyBuffer()[47]), 0x00);  // the first half is not saved yet
    // Saving one half leaves the other half's pending edit and dirty flag untouched.
    QVERIFY(first->FormDirty());
    QVERIFY(!second->FormDirty());
    Save(first);
    QCOMPARE(int(shell.state.KeyBuffer()[47]), 0x80);

    // Saving the second half leaves offsets 1 to 47 as they are.
    KeyImage image = shell.state.KeyBuffer();
    // Bytes 1 to 47 get a pattern the second half never writes. For i from 37 up, i*7 passes 255
    // and is truncated to uint8_t, which the & 0xFF in the check matches.
    for (int i = 1; i <= 47; ++i) image[i] = static_cast<std::uint8_t>(i * 7);
    shell.load(image);
    Save(second);
    for (int i = 1; i <= 47; ++i) QCOMPARE(int(shell.state.KeyBuffer()[i]), (i * 7) & 0xFF);
}

void PermissiveFormsTest::rpnPairBytes_data() {
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    // Each Rpn row takes 3 bytes, with column c at bit c-1 of them. (1,18) is bit 17, which is bit
    // 1 of the third byte; row 17 starts at offset 49, so (17,18) lands at 51. Seventeen rows of 3
    // bytes make the 51 bytes.
    QTest::newRow("(1,2)") << 1 << 2 << 1 << 0x02;
    QTest::newRow("(1,18)") << 1 << 18 << 3 << 0x02;
    QTest::newRow("(17,18)") << 17 << 18 << 51 << 0x02;
}

void PermissiveFormsTest::rpnPairBytes() {
    QFETCH(int, r);
    QFETCH(int, c);
    QFETCH(int, offset);
    QFETCH(int, value);
    FormShell shell(8);
    ParameterForm* form = shell.open("frmRpnPermissives");
    Tick(form, RpnBox(r, c), true);
    Save(form);
    const KeyImage& k = shell.state.KeyBuffer();
    for (int i = 1; i <= 51; ++i) QCOMPARE(int(k[i]), i == offset ? value : 0);
}

void PermissiveFormsTest::rpnLoadNormalisesTheImage() {
    FormShell shell(8);
    // Stray bits are loaded, then the modified flag is cleared and the check is marked done. This
    // lets the test show that opening the form tidies the image without disturbing either flag.
    KeyImage image = shell.state.KeyBuffer();
    image[1] = 0xFF;
    image[3] = 0xFF;
    image[4] = 0xFF;
    shell.load(image);
    shell.state.setBufferModified(false);
    shell.state.setParameterCheckDone(true);
    ParameterForm* form = shell.open("frmRpnPermissives");
    const KeyImage& k = shell.state.KeyBuffer();
    // Byte 1 is row 1, columns 1-8: the diagonal bit (1,1) is dropped, giving 0xFE. Byte 3 covers
    // columns 17-24, of which only 17 and 18 exist, giving 0x03. Byte 4 is row 2, columns 1-8:
    // (2,1) below and (2,2) on the diagonal go, giving 0xFC.
    QCOMPARE(int(k[1]), 0xFE);
    QCOMPARE(int(k[3]), 0x03);
    QCOMPARE(int(k[4]), 0xFC);
    // The tidied image carries a recomputed check value.
    QVERIFY(CheckBufferCRC(k));
    QVERIFY(!shell.state.BufferModified());
    QVERIFY(shell.state.ParameterCheckDone());
    QVERIFY(!form->FormDirty());
    QVERIFY(!Button(form, RpnBox(1, 1))->isChecked());
    QVERIFY(Button(form, RpnBox(1, 2))->isChecked());

    // The changed test tidies the image too (a later image with stray bits).
    image = shell.state.KeyBuffer();
    // Byte 51 is row 17, columns 17 to 24. Only (17,18) lies above the diagonal, so 0xFF must tidy
    // to 0x02.
    image[51] = 0xFF;
    shell.load(image);
    // The dirty test runs the same tidying on the new image. It must still report no edited form.
    QVERIFY(!shell.window->anyFormDirty());
    QCOMPARE(int(shell.state.KeyBuffer()[51]), 0x02);
    QVERIFY(CheckBufferCRC(shell.state.KeyBuffer()));
}

void PermissiveFormsTest::defaultClearsOnlyTheFormsBytes() {
    struct Case {
        int model;
        const char* form;
        int first;
        int last;
    };
    // Each form's range: Vtr covers 1-62, the two Vtr2 halves 1-47 and 48-62, and Rpn 1-51.
    const Case cases[] = {{41, "frmVtrPermissives", 1, 62},
                          {50, "frmVtr2Permissives1", 1, 47},
                          {50, "frmVtr2Permissives2", 48, 62},
                          {8, "frmRpnPermissives", 1, 51}};
    for (const Case& c : cases) {
        FormShell shell(c.model);
        KeyImage image = shell.state.KeyBuffer();
        // 0xA5 sets bits in every byte, so any byte that gets cleared shows up.
        for (int i = 1; i <= 62; ++i) image[i] = 0xA5;
        shell.load(image);
        ParameterForm* form = shell.open(c.form);
        // The snapshot is taken after opening, since opening can tidy the image (the Rpn form
        // does). Bytes outside the range are compared with what the form left, not with 0xA5.
        const KeyImage loaded = shell.state.KeyBuffer();
        Button(form, QStringLiteral("cmdDefault"))->click();
        QVERIFY(form->FormDirty());
        Save(form);
        for (int i = 1; i <= 62; ++i) {
            const int expected = i >= c.first && i <= c.last ? 0 : loaded[i];
            QCOMPARE(int(shell.state.KeyBuffer()[i]), expected);
        }
    }
}

void PermissiveFormsTest::phasePedCaptions() {
    // With the extra FormShell arguments set, some groups put a label before "(Channel n)". Groups
    // without one, such as 13, keep the plain caption.
    FormShell vtr(41, 1, 32, true);
    ParameterForm* form = vtr.open("frmVtrPermissives");
    QCOMPARE(Control<QGroupBox>(form, QStringLiteral("frmPermCh(2)"))->title(),
             QStringLiteral("2P (Channel 3)"));
    QCOMPARE(Control<QGroupBox>(form, QStringLiteral("frmPermCh(11)"))->title(),
             QStringLiteral("8P (Channel 12)"));
    QCOMPARE(Control<QGroupBox>(form, QStringLiteral("frmPermCh(12)"))->title(),
             QStringLiteral("Channel 13"));
    QCOMPARE(Button(form, PairBox(3, 4))->text(), QStringLiteral("3"));
    QCOMPARE(Button(form, PairBox(1, 6))->text(), QStringLiteral("4P"));
    QCOMPARE(Button(form, PairBox(1, 13))->text(), QStringLiteral("13"));

    FormShell vtr2(50, 1, 32, true);
    ParameterForm* first = vtr2.open("frmVtr2Permissives1");
    QCOMPARE(Control<QGroupBox>(first, QStringLiteral("frmPermCh(0)"))->title(),
             QStringLiteral("ph1 (Channel 1)"));
    QCOMPARE(Control<QGroupBox>(first, QStringLiteral("frmPermCh(4)"))->title(),
             QStringLiteral("2P (Channel 5)"));
    QCOMPARE(Control<QGroupBox>(first, QStringLiteral("frmPermCh(13)"))->title(),
             QStringLiteral("olB (Channel 14)"));
    QCOMPARE(Control<QGroupBox>(first, QStringLiteral("frmPermCh(14)"))->title(),
             QStringLiteral("Channel 15"));
    // (1,14) shows channel 14's label in place of its number. (1,15), whose group has no label,
    // shows 15.
    QCOMPARE(Button(first, PairBox(1, 14))->text(), QStringLiteral("olB"));
    QCOMPARE(Button(first, PairBox(1, 15))->text(), QStringLiteral("15"));
    ParameterForm* second = vtr2.open("frmVtr2Permissives2");
    QCOMPARE(Control<QGroupBox>(second, QStringLiteral("frmPermCh(16)"))->title(),
             QStringLiteral("Channel 17"));

    // The same arguments leave the Rpn captions plain.
    FormShell rpn(8, 1, 32, true);
    ParameterForm* r = rpn.open("frmRpnPermissives");
    QCOMPARE(Control<QGroupBox>(r, QStringLiteral("frmPermCh(2)"))->title(),
             QStringLiteral("Channel 3"));
    QCOMPARE(Button(r, RpnBox(1, 3))->text(), QStringLiteral("3"));
}

void PermissiveFormsTest::vtr2ItemOpensBothHalves() {
    FormShell shell(51);
    // One menu item opens both halves. The second half is listed first and the first half ends up
    // active.
    shell.window->action(QStringLiteral("mnuParameters(1)"))->trigger();
    const QList<QWidget*> children = shell.window->childWindows();
    QCOMPARE(children.size(), 2);
    QCOMPARE(children[0]->objectName(), QStringLiteral("frmVtr2Permissives2"));
    QCOMPARE(children[1]->objectName(), QStringLiteral("frmVtr2Permissives1"));
    QCOMPARE(shell.window->activeChildWindow()->objectName(),
             QStringLiteral("frmVtr2Permissives1"));
}

QTEST_MAIN(PermissiveFormsTest)
#include "permissive_forms_test.moc"
