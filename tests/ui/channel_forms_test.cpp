// SPDX-License-Identifier: GPL-3.0-or-later
// The per-channel check-box windows: lack of signal, multiple input and dual indication,
// clearance, yellow disable, field check and red fail in every family that has them. Their
// bytes through the boxes, the boxes each family shows or hides, captions with and without
// channel labels, Set to Default and the closing question.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTest>

#include "form_test_support.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// What a control shows: a button's or label's caption, a frame's title.
QString Shown(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return QString();
}

// Lets the test rows spell key bytes as hex text; for example "00000080" becomes four bytes, the
// last being 0x80.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Copies count bytes starting at offset first, read straight from the image's data with no bounds
// check, so first + count must stay inside the image. Each caller stays within 510 bytes.
QByteArray At(const KeyImage& image, int first, int count) {
    return QByteArray(reinterpret_cast<const char*>(image.data()) + first, count);
}

// The forms of this Part's categories, each on a target of its family.
struct FormOf {
    // The model the form is opened on; it is passed to FormShell unchanged.
    int model;
    // The form's object name, which is what the shell opens and what names the data row.
    const char* form;
};
// Fourteen form and model pairs; each form appears once. LOS and Field Check have no Rpn entry,
// and Red Fail has only an Rpn entry.
const FormOf kForms[] = {
    {41, "frmVtrLOS"},           {50, "frmVtr2LOS"},
    {41, "frmVtrMultiple"},      {50, "frmVtr2Multiple"},
    {8, "frmRpnMultiple"},       {41, "frmVtrClearance"},
    {50, "frmVtr2Clearance"},    {8, "frmRpnClearance"},
    {41, "frmVtrYellowDisable"}, {50, "frmVtr2YellowDisable"},
    {8, "frmRpnYellowDisable"},  {41, "frmVtrFieldCheck"},
    {50, "frmVtr2FieldCheck"},   {8, "frmRpnRedFail"},
};

// Used as the data function of setToDefaultOnlySetsControls. Each row is named after its form, so
// a failure report names the form directly.
void AddFormRows() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("form");
    for (const FormOf& f : kForms) QTest::newRow(f.form) << f.model << QString::fromLatin1(f.form);
}

// The first box of a form: the one every form has at channel 1.
QString FirstBox(const QString& form) {
    // Field Check forms name their boxes chkIEnable, and the other forms use chkEnableCh. Index 0
    // exists in every form's array (boxesEachFamilyShows expects the lowest element to be 0), so
    // toggling this box always changes the form.
    return form.contains(QStringLiteral("FieldCheck")) ? QStringLiteral("chkIEnable(0)")
                                                       : QStringLiteral("chkEnableCh(0)");
}

}  // namespace

// Data-driven QtTest class. Most test functions open a form in a FormShell built for one model,
// drive its controls, and check the key buffer, the queued dialogs and the form's dirty flag.
class ChannelFormsTest : public QObject {
    Q_OBJECT
  private slots:
    // QtTest calls init before every test function and every data row, so each row gets its own
    // IsolatedSettings object.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    // Destroys the row's IsolatedSettings object before the next row's init creates a new one.
    void cleanup() { settings_.reset(); }

    void captions_data();
    void captions();
    void boxesEachFamilyShows_data();
    void boxesEachFamilyShows();
    void bytesThroughTheBoxes_data();
    void bytesThroughTheBoxes();
    void hiddenRpnBoxesAreNeverRead();
    // Reuses the shared kForms table, so this check runs once for every form listed there.
    void setToDefaultOnlySetsControls_data() { AddFormRows(); }
    void setToDefaultOnlySetsControls();
    void closingQuestion_data();
    void closingQuestion();
    void menuItemsOpenTheForms_data();
    void menuItemsOpenTheForms();
    void focusFollowsTheMouseOverEveryArray();
    void accessKeysFromACheckBox();

  private:
    // Owned here; it exists from init to cleanup of each row.
    std::unique_ptr<IsolatedSettings> settings_;
};

// Each row checks one form's window caption plus a flat list of object name and shown text pairs.
// The three button pairs are appended only to some rows, so the button captions are checked on a
// sample of the forms rather than on all of them.
void ChannelFormsTest::captions_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("labels");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("controls");  // object name, then what it shows
    // The ampersand marks the access key of each button; accessKeysFromACheckBox relies on the D,
    // S and C keys given here.
    const QStringList buttons = {"cmdSavetoBuffer", "&Save Form to Data Key Buffer",
                                 "cmdDefault",      "Set to &Default",
                                 "cmdClose",        "&Close"};
    // The dark channel maps are four sets of 32 boxes in one array. Element 127 is therefore
    // channel 32 of map 4, and it shows "32" just as element 31 does.
    const QStringList los = {
        "lblNote1",
        "A check mark ENABLES a channel for Lack of Signal Monitoring:",
        "Frame1",
        "Lack of Signal Enable",
        "lblNote2",
        "A check mark DISABLES a channel for Lack of Signal Monitoring:",
        "LOIMap(0)",
        "Dark Channel Map #1",
        "LOIMap(3)",
        "Dark Channel Map #4",
        "Label1",
        "(By convention, Dark Channel Map #4 is programmed with the Pedestrian channels.)",
        "chkEnableCh(0)",
        "1",
        "chkEnableCh(31)",
        "32",
        "chkDarkCh(0)",
        "1",
        "chkDarkCh(127)",
        "32"};
    // With labels off, every box shows its plain channel number.
    QTest::newRow("Vtr lack of signal") << 41 << false << "frmVtrLOS"
                                        << "Lack of Signal" << los + buttons;
    QTest::newRow("Vtr2 lack of signal") << 51 << false << "frmVtr2LOS"
                                         << "Lack of Signal" << los;
    // With labels on, a dark map box shows the same label as the enable box of its channel. For
    // example, chkDarkCh(98) = 96 + 2 shows "2P", like chkEnableCh(2), and 108 = 96 + 12 shows
    // "13", like chkEnableCh(12).
    QTest::newRow("Vtr lack of signal, labels")
        << 41 << true << "frmVtrLOS"
        << "Lack of Signal"
        << QStringList{"chkEnableCh(2)", "2P", "chkEnableCh(4)", " 4", "chkEnableCh(12)", "13",
                       "chkDarkCh(98)",  "2P", "chkDarkCh(108)", "13"};
    // Vtr2's labels differ from Vtr's for the same indices. chkDarkCh(44) is map 2's element 12,
    // which is 32 + 12.
    QTest::newRow("Vtr2 lack of signal, labels")
        << 50 << true << "frmVtr2LOS"
        << "Lack of Signal"
        << QStringList{"chkEnableCh(2)", "ph2", "chkEnableCh(4)", "2P", "chkEnableCh(13)", "olB",
                       "chkDarkCh(44)",  "olA", "chkDarkCh(46)",  "15"};

    // Three sets of 32 boxes: GY, YR and GR. chkEnableCh(95) = 64 + 31 is the last channel of the
    // GR set and shows "32".
    const QStringList multiple = {
        "frmGYEnable",     "GY Multiple Input Channel Enable",
        "frmYREnable",     "YR Multiple Input Channel Enable",
        "frmGREnable",     "GR Multiple Input Channel Enable",
        "lblNote1",        "A check mark ENABLES a channel for GY Multiple Input Monitoring:",
        "lblNote2",        "A check mark ENABLES a channel for YR Multiple Input Monitoring:",
        "lblNote3",        "A check mark ENABLES a channel for GR Multiple Input Monitoring:",
        "chkEnableCh(95)", "32"};
    QTest::newRow("Vtr multiple input") << 41 << false << "frmVtrMultiple"
                                        << "Multiple Input Enable" << multiple + buttons;
    QTest::newRow("Vtr2 multiple input") << 50 << false << "frmVtr2Multiple"
                                         << "Multiple Input Enable" << multiple;
    // chkEnableCh(32) is the first box of the second set. chkEnableCh(66) = 64 + 2 shows "2P", the
    // same label that index 2 shows in the LOS row.
    QTest::newRow("Vtr multiple input, labels")
        << 41 << true << "frmVtrMultiple"
        << "Multiple Input Enable" << QStringList{"chkEnableCh(32)", " 1", "chkEnableCh(66)", "2P"};
    // chkEnableCh(68) = 64 + 4 takes the label that chkEnableCh(4) has on this family ("2P").
    QTest::newRow("Vtr2 multiple input, labels")
        << 51 << true << "frmVtr2Multiple"
        << "Multiple Input Enable"
        << QStringList{"chkEnableCh(32)", "ph1", "chkEnableCh(68)", "2P"};
    // The labels flag is set, yet the Rpn boxes keep plain numbers. chkEnableCh(81) = 64 + 17
    // shows "18".
    QTest::newRow("Rpn dual indication, labels ignored")
        << 8 << true << "frmRpnMultiple"
        << "Dual Indication Enable"
        << QStringList{"Frame2",
                       "Green - Yellow Multiple Input Channel Enable",
                       "Frame1",
                       "Yellow - Red Multiple Input Channel Enable",
                       "Frame3",
                       "Green - Red Multiple Input Channel Enable",
                       "lblNote1",
                       "A check mark ENABLES a channel for Green-Yellow Dual Indication "
                       "Monitoring:",
                       "lblNote2",
                       "A check mark ENABLES a channel for Yellow-Red Dual Indication Monitoring:",
                       "lblNote3",
                       "A check mark ENABLES a channel for Green-Red Dual Indication Monitoring:",
                       "chkEnableCh(2)",
                       "3",
                       "chkEnableCh(81)",
                       "18"} +
               buttons;

    // The Vtr and Rpn clearance rows share these two notes; their frame titles differ, as their
    // rows show.
    const QStringList clearanceNotes = {
        "lblNote1",
        "A check mark ENABLES a channel for Minimum Yellow Change Monitoring:", "lblNote2",
        "A check mark ENABLES a channel for Minimum Yellow Plus Red Clearance Monitoring:"};
    // Two sets of 32 boxes, so chkEnableCh(63) = 32 + 31 is channel 32 of the second set.
    QTest::newRow("Vtr clearance")
        << 40 << false << "frmVtrClearance"
        << "Clearance"
        << clearanceNotes + QStringList{"frmGYEnable",     "Minimum Yellow Change Enable",
                                        "frmYREnable",     "Minimum Yellow Plus Red Enable",
                                        "chkEnableCh(63)", "32"} +
               buttons;
    // chkEnableCh(36) = 32 + 4 repeats the "2P" label of chkEnableCh(4).
    QTest::newRow("Vtr2 clearance, labels")
        << 50 << true << "frmVtr2Clearance"
        << "Clearance"
        << QStringList{"chkEnableCh(4)", "2P", "chkEnableCh(36)", "2P", "chkEnableCh(63)", "32"};
    // chkEnableCh(43) = 32 + 11 shows "8P", the label of chkEnableCh(11) in the Vtr yellow disable
    // row.
    QTest::newRow("Vtr clearance, labels")
        << 41 << true << "frmVtrClearance"
        << "Clearance" << QStringList{"chkEnableCh(4)", " 4", "chkEnableCh(43)", "8P"};
    // The labels flag is ignored on Rpn, so chkEnableCh(4) shows "5".
    QTest::newRow("Rpn clearance")
        << 8 << true << "frmRpnClearance"
        << "Clearance Enable"
        << clearanceNotes + QStringList{"frmGYEnable",    "Minimum Yellow Change Enable",
                                        "frmYREnable",    "Minimum Yellow Plus Red Change Enable",
                                        "chkEnableCh(4)", "5"};

    const QStringList yellow = {
        "frmYellowDisable", "Yellow Disable", "lblNote1",
        "A check mark DISABLES the Yellow input for all monitoring functions:"};
    // Vtr yellow disable has only 28 boxes (see boxesEachFamilyShows), so chkEnableCh(27), showing
    // "28", is its last box.
    QTest::newRow("Vtr yellow disable, labels")
        << 41 << true << "frmVtrYellowDisable"
        << "Yellow Disable"
        << yellow + QStringList{"chkEnableCh(0)",  " 1", "chkEnableCh(11)", "8P",
                                "chkEnableCh(27)", "28"} +
               buttons;
    QTest::newRow("Vtr2 yellow disable, labels")
        << 50 << true << "frmVtr2YellowDisable"
        << "Yellow Disable"
        << yellow + QStringList{"chkEnableCh(4)",  "2P", "chkEnableCh(13)", "olB",
                                "chkEnableCh(14)", "15", "chkEnableCh(31)", "32"};
    // Rpn again ignores labels.
    QTest::newRow("Rpn yellow disable, labels ignored")
        << 7 << true << "frmRpnYellowDisable"
        << "Yellow Disable" << yellow + QStringList{"chkEnableCh(2)", "3", "chkEnableCh(17)", "18"};

    // Field Check has three boxes per channel, captioned R, Y and G in that order, so box index =
    // 3 × (channel − 1) + colour. For example, 95 = 3 × 31 + 2 is channel 32's G. The channel
    // numbers sit on the frmCh frames, not on the boxes.
    const QStringList field = {
        "fraInputEnable", "Field Check Input Enable",
        "lblNote1",       "A check mark ENABLES a channel input for Field Check Monitoring:",
        "chkIEnable(0)",  "R",
        "chkIEnable(1)",  "Y",
        "chkIEnable(2)",  "G",
        "chkIEnable(95)", "G",
        "frmCh(0)",       "1",
        "frmCh(31)",      "32"};
    QTest::newRow("Vtr field check") << 41 << false << "frmVtrFieldCheck"
                                     << "Field Check Enable" << field + buttons;
    QTest::newRow("Vtr2 field check") << 50 << false << "frmVtr2FieldCheck"
                                      << "Field Check Enable" << field;
    // With labels on, the labels go to the channel frames; the R, Y and G captions stay on the
    // boxes.
    QTest::newRow("Vtr field check, labels")
        << 46 << true << "frmVtrFieldCheck"
        << "Field Check Enable"
        << QStringList{"frmCh(2)", "2P", "frmCh(4)", " 4", "frmCh(12)", "13"};
    QTest::newRow("Vtr2 field check, labels")
        << 50 << true << "frmVtr2FieldCheck"
        << "Field Check Enable"
        << QStringList{"frmCh(2)", "ph2", "frmCh(4)", "2P", "frmCh(13)", "olB", "frmCh(14)", "15"};

    QTest::newRow("Rpn red fail, labels ignored")
        << 8 << true << "frmRpnRedFail"
        << "Red Fail Enable"
        << QStringList{"frmRedFail",      "Red Fail Enable",
                       "lblNote1",        "A check mark ENABLES a channel for Red Fail Monitoring:",
                       "chkEnableCh(0)",  "1",
                       "chkEnableCh(2)",  "3",
                       "chkEnableCh(17)", "18"} +
               buttons;
}

// Checks the caption twice: on the form itself and on the frame that MainWindow::frameOf returns
// for it. The loop steps over name and text pairs; the i + 1 bound skips a trailing unpaired
// entry.
void ChannelFormsTest::captions() {
    QFETCH(int, model);
    QFETCH(bool, labels);
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(QStringList, controls);
    FormShell shell(model, 1, 32, labels);
    ParameterForm* f = shell.open(form.toLatin1().constData());
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), caption);
    QCOMPARE(MainWindow::frameOf(f)->windowTitle(), caption);
    for (int i = 0; i + 1 < controls.size(); i += 2)
        QCOMPARE(Shown(Control<QWidget>(f, controls[i])), controls[i + 1]);
}

// The hidden column lists array indices that must be hidden relative to the form. The boxes column
// is the total element count, hidden boxes included.
void ChannelFormsTest::boxesEachFamilyShows_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("chMax");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("array");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QList<int>>("hidden");  // the array's hidden elements
    QList<int> rpnHidden;
    // Channels 19 to 32 of each of three sets of 32 boxes: set 0 gives 18..31, set 1 gives 50..63
    // and set 2 gives 82..95, 42 indices in all. mid(0, 28) keeps the first two sets for the
    // two-set clearance form, and mid(0, 14) keeps set 0 for the single-set forms.
    for (int set = 0; set < 3; ++set)
        for (int n = 19; n <= 32; ++n) rpnHidden << 32 * set + n - 1;
    QTest::newRow("Vtr lack of signal enable") << 41 << 32 << "frmVtrLOS"
                                               << "chkEnableCh" << 32 << QList<int>{};
    // The box count does not follow chMax: the Vtr2 rows pass chMax 28 yet expect all 128 dark map
    // boxes, with none hidden.
    QTest::newRow("Vtr2 dark maps, 28 channels") << 51 << 28 << "frmVtr2LOS"
                                                 << "chkDarkCh" << 128 << QList<int>{};
    QTest::newRow("Vtr2 multiple input, 28 channels") << 50 << 28 << "frmVtr2Multiple"
                                                      << "chkEnableCh" << 96 << QList<int>{};
    QTest::newRow("Rpn dual indication") << 8 << 32 << "frmRpnMultiple"
                                         << "chkEnableCh" << 96 << rpnHidden;
    QTest::newRow("Vtr clearance") << 41 << 32 << "frmVtrClearance"
                                   << "chkEnableCh" << 64 << QList<int>{};
    QTest::newRow("Rpn clearance") << 8 << 32 << "frmRpnClearance"
                                   << "chkEnableCh" << 64 << rpnHidden.mid(0, 28);
    // Vtr yellow disable has 28 boxes even with chMax 32, while Vtr2 below keeps 32 boxes with
    // chMax 28.
    QTest::newRow("Vtr yellow disable") << 41 << 32 << "frmVtrYellowDisable"
                                        << "chkEnableCh" << 28 << QList<int>{};
    QTest::newRow("Vtr2 yellow disable, 28 channels") << 50 << 28 << "frmVtr2YellowDisable"
                                                      << "chkEnableCh" << 32 << QList<int>{};
    QTest::newRow("Rpn yellow disable") << 8 << 32 << "frmRpnYellowDisable"
                                        << "chkEnableCh" << 32 << rpnHidden.mid(0, 14);
    QTest::newRow("Vtr2 field check") << 50 << 28 << "frmVtr2FieldCheck"
                                      << "chkIEnable" << 96 << QList<int>{};
    QTest::newRow("Rpn red fail") << 7 << 32 << "frmRpnRedFail"
                                  << "chkEnableCh" << 32 << rpnHidden.mid(0, 14);
}

// Collects every check box whose name starts with the array name followed by "(". That prefix
// keeps a longer array name that merely begins with the same letters from matching.
void ChannelFormsTest::boxesEachFamilyShows() {
    QFETCH(int, model);
    QFETCH(int, chMax);
    QFETCH(QString, form);
    QFETCH(QString, array);
    QFETCH(int, boxes);
    QFETCH(QList<int>, hidden);
    FormShell shell(model, 1, chMax);
    ParameterForm* f = shell.open(form.toLatin1().constData());
    QList<int> elements;
    QList<int> hiddenSeen;
    for (QCheckBox* b : f->findChildren<QCheckBox*>()) {
        if (!b->objectName().startsWith(array + QLatin1Char('('))) continue;
        // Extracts the index from the object name. For "chkDarkCh(127)", mid drops "chkDarkCh(" to
        // leave "127)", and chopped(1) removes the ")".
        const int index = b->objectName().mid(array.size() + 1).chopped(1).toInt();
        elements << index;
        // isVisibleTo judges visibility relative to the form, so the result does not depend on
        // whether the window is on screen.
        if (!b->isVisibleTo(f)) hiddenSeen << index;
    }
    std::sort(elements.begin(), elements.end());
    std::sort(hiddenSeen.begin(), hiddenSeen.end());
    // A failing QCOMPARE returns from the function, so first() and last() are never reached on an
    // empty list. Count, lowest and highest index together pin the indices to 0 .. boxes − 1 when
    // no index repeats.
    QCOMPARE(elements.size(), boxes);
    QCOMPARE(elements.first(), 0);
    QCOMPARE(elements.last(), boxes - 1);
    // The expected list is built in ascending order, so it compares directly against the sorted
    // hiddenSeen list.
    QCOMPARE(hiddenSeen, hidden);
}

void ChannelFormsTest::bytesThroughTheBoxes_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("first");
    QTest::addColumn<QByteArray>("stored");    // the form's bytes in the key before opening
    QTest::addColumn<QStringList>("ticked");   // boxes ticked on opening ("any": not checked)
    QTest::addColumn<QStringList>("actions");  // "default", "+box" ticks, "-box" clears
    QTest::addColumn<QByteArray>("saved");     // the form's bytes after saving

    // The LOS forms own 20 bytes: 4 enable bytes followed by four dark maps of 4 bytes each, in
    // map order.
    const QByteArray zero20(20, '\0');
    // The stored 0x5A bytes leave the opening ticks unpredictable, hence "any". Set to Default
    // sets the four enable bytes to FF and clears all sixteen map bytes.
    QTest::newRow("Vtr LOS default")
        << 41 << "frmVtrLOS" << 63 << QByteArray(20, '\x5A') << QStringList{"any"}
        << QStringList{"default"} << Hex("FFFFFFFF") + QByteArray(16, '\0');
    // Box k maps to byte k / 8, bit k % 8. For box 31 that is byte 3, bit 7, which gives 0x80.
    QTest::newRow("Vtr LOS only channel 32 enabled")
        << 41 << "frmVtrLOS" << 63 << zero20 << QStringList{} << QStringList{"+chkEnableCh(31)"}
        << Hex("00000080") + QByteArray(16, '\0');
    // Map 4 starts at byte 4 + 3 × 4 = 16 of the range. chkDarkCh(97) is map bit 1, giving 0x02 in
    // its first byte; chkDarkCh(112) is map bit 16, giving 0x01 in its third byte.
    QTest::newRow("Vtr2 LOS map 4 channels 2 and 17")
        << 50 << "frmVtr2LOS" << 63 << zero20 << QStringList{}
        << QStringList{"+chkDarkCh(97)", "+chkDarkCh(112)"}
        << QByteArray(16, '\0') + Hex("02000100");
    // chkDarkCh(72) = 64 + 8 is map 3 bit 8. Map 3 starts at byte 12, so the bit lands in byte 13
    // as 0x01.
    QTest::newRow("Vtr LOS map 3 channel 9")
        << 41 << "frmVtrLOS" << 63 << zero20 << QStringList{} << QStringList{"+chkDarkCh(72)"}
        << QByteArray(13, '\0') + Hex("01") + QByteArray(6, '\0');
    // Byte 0 = 01 ticks enable box 0. Byte 7, bit 7 is map 1's bit 31, so chkDarkCh(31) opens
    // ticked, and an untouched save writes the same bytes back.
    QTest::newRow("Vtr2 LOS stored maps shown")
        << 50 << "frmVtr2LOS" << 63 << Hex("0100000000000080") + QByteArray(12, '\0')
        << QStringList{"chkEnableCh(0)", "chkDarkCh(31)"} << QStringList{}
        << Hex("0100000000000080") + QByteArray(12, '\0');

    // Multiple input owns 12 bytes: three 32-bit sets, all set to FF by Set to Default.
    QTest::newRow("Vtr multiple input default")
        << 41 << "frmVtrMultiple" << 83 << QByteArray(12, '\0') << QStringList{}
        << QStringList{"default"} << QByteArray(12, '\xFF');
    QTest::newRow("Vtr2 multiple input default")
        << 50 << "frmVtr2Multiple" << 83 << QByteArray(12, '\x11') << QStringList{"any"}
        << QStringList{"default"} << QByteArray(12, '\xFF');
    // chkEnableCh(64) is bit 0 of the third set, which starts at byte 8, so that byte becomes FE.
    QTest::newRow("Vtr green-red channel 1 cleared")
        << 41 << "frmVtrMultiple" << 83 << QByteArray(12, '\0') << QStringList{}
        << QStringList{"default", "-chkEnableCh(64)"} << Hex("FFFFFFFFFFFFFFFFFEFFFFFF");
    // Rpn dual indication uses 3 bytes per set. Only channels 1 to 18 are shown, so each set's
    // default is FF FF 03, which is 8 + 8 + 2 bits.
    QTest::newRow("Rpn dual indication default")
        << 8 << "frmRpnMultiple" << 55 << QByteArray(9, '\0') << QStringList{}
        << QStringList{"default"} << Hex("FFFF03FFFF03FFFF03");
    // Offset 57 is 55 + 2. Only bits 0 and 1 of that byte have visible boxes (channels 17 and 18),
    // so saving writes 03 and clears the upper six bits.
    QTest::newRow("Rpn stored 0xFF at 57")
        << 8 << "frmRpnMultiple" << 55 << Hex("0000FF000000000000")
        << QStringList{"chkEnableCh(16)", "chkEnableCh(17)"} << QStringList{}
        << Hex("000003000000000000");
    // chkEnableCh(81) = 64 + 17 is set 3 bit 17, which is byte 2, bit 1 of that set. That is byte
    // 8 of the range, as 0x02.
    QTest::newRow("Rpn green-red channel 18")
        << 7 << "frmRpnMultiple" << 55 << QByteArray(9, '\0') << QStringList{}
        << QStringList{"+chkEnableCh(81)"} << Hex("000000000000000002");

    QTest::newRow("Vtr clearance default")
        << 41 << "frmVtrClearance" << 95 << QByteArray(8, '\0') << QStringList{}
        << QStringList{"default"} << QByteArray(8, '\xFF');
    QTest::newRow("Vtr2 clearance default")
        << 50 << "frmVtr2Clearance" << 95 << QByteArray(8, '\x42') << QStringList{"any"}
        << QStringList{"default"} << QByteArray(8, '\xFF');
    // Rpn clearance owns two 3-byte sets starting at 64, and Set to Default writes FF FF 03 into
    // each.
    QTest::newRow("Rpn clearance default")
        << 8 << "frmRpnClearance" << 64 << QByteArray(6, '\0') << QStringList{}
        << QStringList{"default"} << Hex("FFFF03FFFF03");
    QTest::newRow("Rpn clearance stored 0xFF at 66")
        << 8 << "frmRpnClearance" << 64 << Hex("0000FF000000")
        << QStringList{"chkEnableCh(16)", "chkEnableCh(17)"} << QStringList{}
        << Hex("000003000000");
    // chkEnableCh(63) is byte 7, bit 7 of the 8-byte range.
    QTest::newRow("Vtr yellow plus red channel 32")
        << 40 << "frmVtrClearance" << 95 << QByteArray(8, '\0') << QStringList{}
        << QStringList{"+chkEnableCh(63)"} << Hex("0000000000000080");

    // Box 27 is byte 3, bit 3, which gives 0x08.
    QTest::newRow("Vtr yellow disable channel 28")
        << 41 << "frmVtrYellowDisable" << 103 << QByteArray(4, '\0') << QStringList{}
        << QStringList{"+chkEnableCh(27)"} << Hex("00000008");
    // Offset 106 is 103 + 3. With only 28 boxes, bits 0 to 3 of byte 3 show as ticks on boxes 24
    // to 27, and saving writes back 0F.
    QTest::newRow("Vtr yellow disable stored 0xFF at 106")
        << 41 << "frmVtrYellowDisable" << 103 << Hex("000000FF")
        << QStringList{"chkEnableCh(24)", "chkEnableCh(25)", "chkEnableCh(26)", "chkEnableCh(27)"}
        << QStringList{} << Hex("0000000F");
    QTest::newRow("Vtr2 yellow disable channel 32")
        << 50 << "frmVtr2YellowDisable" << 103 << QByteArray(4, '\0') << QStringList{}
        << QStringList{"+chkEnableCh(31)"} << Hex("00000080");
    // Unlike the enable forms, yellow disable's Set to Default clears every box, so stored FF
    // bytes save as 00.
    QTest::newRow("Vtr2 yellow disable default")
        << 51 << "frmVtr2YellowDisable" << 103 << Hex("FFFFFFFF") << QStringList{"any"}
        << QStringList{"default"} << Hex("00000000");
    QTest::newRow("Rpn yellow disable channels 17 and 18")
        << 8 << "frmRpnYellowDisable" << 70 << QByteArray(3, '\0') << QStringList{}
        << QStringList{"+chkEnableCh(16)", "+chkEnableCh(17)"} << Hex("000003");
    QTest::newRow("Rpn yellow disable default")
        << 8 << "frmRpnYellowDisable" << 70 << Hex("FFFF03") << QStringList{"any"}
        << QStringList{"default"} << Hex("000000");

    // Field check bytes hold one 32-bit word per colour (R, then Y, then G) even though the boxes
    // interleave the colours. chkIEnable(49) = 3 × 16 + 1 is yellow of channel 17, which is bit 16
    // of the Y word at byte 4, so byte 6 becomes 01.
    QTest::newRow("Vtr field check yellow of channel 17")
        << 41 << "frmVtrFieldCheck" << 146 << QByteArray(12, '\0') << QStringList{}
        << QStringList{"+chkIEnable(49)"} << Hex("000000000000010000000000");
    QTest::newRow("Vtr2 field check default")
        << 50 << "frmVtr2FieldCheck" << 215 << QByteArray(12, '\0') << QStringList{}
        << QStringList{"default"} << QByteArray(12, '\xFF');
    // chkIEnable(47) = 3 × 15 + 2 is green of channel 16, which is bit 15 of the G word starting
    // at byte 8, so byte 9 becomes 0x80.
    QTest::newRow("Vtr2 field check green of channel 16")
        << 50 << "frmVtr2FieldCheck" << 215 << QByteArray(12, '\0') << QStringList{}
        << QStringList{"+chkIEnable(47)"} << Hex("000000000000000000800000");
    // Byte 0 bit 0 is R of channel 1, box 0. Byte 3 bit 7 is R of channel 32, box 93 = 3 × 31.
    QTest::newRow("Vtr field check red words read back")
        << 45 << "frmVtrFieldCheck" << 146 << Hex("010000800000000000000000")
        << QStringList{"chkIEnable(0)", "chkIEnable(93)"} << QStringList{}
        << Hex("010000800000000000000000");

    // Box 17 (channel 18) is byte 2, bit 1, which gives 0x02.
    QTest::newRow("Rpn red fail channel 18")
        << 8 << "frmRpnRedFail" << 52 << QByteArray(3, '\0') << QStringList{}
        << QStringList{"+chkEnableCh(17)"} << Hex("000002");
    // Offset 54 is 52 + 2. As with the other Rpn forms, only the two lowest bits of that byte
    // reach a visible box.
    QTest::newRow("Rpn red fail stored 0xFF at 54")
        << 8 << "frmRpnRedFail" << 52 << Hex("0000FF")
        << QStringList{"chkEnableCh(16)", "chkEnableCh(17)"} << QStringList{} << Hex("000003");
    QTest::newRow("Rpn red fail default")
        << 7 << "frmRpnRedFail" << 52 << QByteArray(3, '\0') << QStringList{}
        << QStringList{"default"} << Hex("FFFF03");
}

// Writes the row's bytes into the key, loads it, and opens the form. It then checks the opening
// ticks, applies the actions, saves, and checks that only the form's own bytes changed, that the
// check value is valid, and that the form is clean afterwards.
void ChannelFormsTest::bytesThroughTheBoxes() {
    QFETCH(int, model);
    QFETCH(QString, form);
    QFETCH(int, first);
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, actions);
    QFETCH(QByteArray, saved);
    FormShell shell(model);
    KeyImage image = shell.state.KeyBuffer();
    for (int i = 0; i < stored.size(); ++i)
        image[static_cast<std::size_t>(first + i)] = static_cast<std::uint8_t>(stored[i]);
    shell.load(image);
    // Taken after load, so the baseline already includes whatever load wrote, such as the check
    // value.
    const KeyImage before = shell.state.KeyBuffer();
    ParameterForm* f = shell.open(form.toLatin1().constData());
    // The expected bytes must cover the whole form, and only the first range's start is compared
    // with the row's offset.
    QCOMPARE(f->info().byteCount(), static_cast<std::size_t>(saved.size()));
    QCOMPARE(static_cast<int>(f->info().ranges[0].first), first);

    // The list holds every ticked box in the form, so any box ticked but not listed also fails.
    if (ticked != QStringList{"any"}) {
        QStringList shownTicked;
        for (QCheckBox* b : f->findChildren<QCheckBox*>())
            if (b->isChecked()) shownTicked << b->objectName();
        std::sort(shownTicked.begin(), shownTicked.end());
        std::sort(ticked.begin(), ticked.end());
        QCOMPARE(shownTicked, ticked);
    }

    for (const QString& a : actions) {
        if (a == QLatin1String("default")) {
            Button(f, QStringLiteral("cmdDefault"))->click();
        } else {
            // The name after the sign is ticked for "+" and cleared for "-".
            Tick(f, a.mid(1), a.startsWith(QLatin1Char('+')));
        }
    }
    QCOMPARE(shell.state.KeyBuffer(), before);  // nothing reaches the key before the save
    Save(f);
    const KeyImage& after = shell.state.KeyBuffer();
    // Compares space-separated hex so that a failure shows which byte differs.
    QCOMPARE(At(after, first, saved.size()).toHex(' '), saved.toHex(' '));
    // Every byte in the first 510 that the form does not own must keep its value; the failing
    // index is printed.
    for (std::size_t i = 0; i < 510; ++i)
        if (!f->info().owns(i)) QVERIFY2(after[i] == before[i], qPrintable(QString::number(i)));
    QVERIFY(CheckBufferCRC(after));
    QVERIFY(shell.state.BufferModified());
    QVERIFY(!f->FormDirty());
    // The whole row, Set to Default included, must raise no dialog.
    QVERIFY(shell.dialogs.messages().empty());

    // Opened again on the saved key, the form shows what it saved.
    f->RefreshForm();
    // A refresh reads the saved key back into the controls; a clean result means they match what
    // was saved.
    QVERIFY(!f->FormDirty());
}

// In each Rpn form the hidden box sits in the byte at the form's first offset + 2 (52 + 2 = 54, 70
// + 2 = 72, 64 + 2 = 66, 55 + 2 = 57). That byte's bits 0 and 1 belong to channels 17 and 18.
void ChannelFormsTest::hiddenRpnBoxesAreNeverRead() {
    struct Case {
        const char* form;
        int hiddenBox;  // channel 19 or later of the first set
        // Offset of the byte whose upper six bits lie beyond channel 18 of the first set.
        int spareOffset;
    };
    const Case cases[] = {{"frmRpnRedFail", 18, 54},
                          {"frmRpnYellowDisable", 20, 72},
                          {"frmRpnClearance", 31, 66},
                          {"frmRpnMultiple", 23, 57}};
    for (const Case& c : cases) {
        FormShell shell(8);
        ParameterForm* f = shell.open(c.form);
        const KeyImage before = shell.state.KeyBuffer();
        Button(f, QStringLiteral("chkEnableCh(%1)").arg(c.hiddenBox))->setChecked(true);
        // Ticking a hidden box must not mark the form dirty.
        QVERIFY2(!f->FormDirty(), c.form);
        Save(f);
        // The 0xFC mask keeps bits 2 to 7, the ones beyond channel 18, which must stay zero.
        QCOMPARE(shell.state.KeyBuffer()[static_cast<std::size_t>(c.spareOffset)] & 0xFC, 0);
        // The save leaves all 510 bytes as they were before the hidden tick.
        QCOMPARE(At(shell.state.KeyBuffer(), 0, 510), At(before, 0, 510));
    }
    // Clearance's Set to Default ticks the hidden boxes with the others; they still write
    // nothing.
    FormShell shell(8);
    ParameterForm* f = shell.open("frmRpnClearance");
    Button(f, QStringLiteral("cmdDefault"))->click();
    // chkEnableCh(63) is in the hidden list for Rpn clearance, yet Set to Default ticks it; the
    // saved bytes still hold only 18 bits per set.
    QVERIFY(Button(f, QStringLiteral("chkEnableCh(63)"))->isChecked());
    Save(f);
    QCOMPARE(At(shell.state.KeyBuffer(), 64, 6).toHex(), QByteArray("ffff03ffff03"));
}

// Shows that Set to Default only changes the controls. It dirties the form when the key differs
// from the defaults, never writes the key or the modified flag, and leaves a closing question that
// No answers by keeping the form.
void ChannelFormsTest::setToDefaultOnlySetsControls() {
    QFETCH(int, model);
    QFETCH(QString, form);
    FormShell shell(model);
    ParameterForm* f = shell.open(form.toLatin1().constData());
    // Saved once with its defaults, the key holds them: Set to Default is then no change.
    Button(f, QStringLiteral("cmdDefault"))->click();
    Save(f);
    Button(f, QStringLiteral("cmdDefault"))->click();
    QVERIFY(!f->FormDirty());

    // A key whose bytes differ from the defaults in every channel.
    KeyImage image = shell.state.KeyBuffer();
    for (const ByteRange& r : f->info().byteRanges())
        for (std::size_t i = r.first; i <= r.last; ++i) image[i] ^= 0x01;
    shell.load(image);
    image = shell.state.KeyBuffer();  // with its check value
    // Cleared here so that the later check shows Set to Default does not mark the buffer as
    // modified.
    shell.state.setBufferModified(false);
    f->RefreshForm();
    QVERIFY(!f->FormDirty());
    Button(f, QStringLiteral("cmdDefault"))->click();
    QVERIFY(f->FormDirty());
    QCOMPARE(shell.state.KeyBuffer(), image);
    QVERIFY(!shell.state.BufferModified());

    // Closing asks; No keeps the form with its default-valued controls.
    shell.dialogs.answer(DialogAnswer::No);
    // One No answer is queued, and the close consumes it: the form stays, still dirty.
    Button(f, QStringLiteral("cmdClose"))->click();
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
    QCOMPARE(shell.window->findChildWindow(form), f);
    QVERIFY(f->FormDirty());
    Save(f);
    QVERIFY(shell.state.BufferModified());
    Button(f, QStringLiteral("cmdClose"))->click();  // right after a save: no question
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
    // The window's removal is awaited rather than checked at once, with QTRY polling up to
    // kWindowWaitMs.
    QTRY_VERIFY_WITH_TIMEOUT(!shell.window->findChildWindow(form), kWindowWaitMs);
}

// The message title is the form's caption. The first line and the question name the parameter set,
// which for dual indication is still "Multiple Input Channel".
void ChannelFormsTest::closingQuestion_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("question");
    const QString los[] = {"Lack of Signal", "Lack of Signal parameters have been modified.",
                           "Close Lack of Signal Parameter form?"};
    const QString mi[] = {"Multiple Input Channel parameters have been modified.",
                          "Close Multiple Input Channel Parameter form?"};
    const QString cl[] = {"Clearance parameters have been modified.",
                          "Close Clearance Parameter form?"};
    const QString yd[] = {"Yellow Disable", "Yellow Disable parameters have been modified.",
                          "Close Yellow Disable Parameter form?"};
    const QString fc[] = {"Field Check Enable", "Field Check parameters have been modified.",
                          "Close Field Check Parameter form?"};
    QTest::newRow("Vtr LOS") << 41 << "frmVtrLOS" << los[0] << los[1] << los[2];
    QTest::newRow("Vtr2 LOS") << 50 << "frmVtr2LOS" << los[0] << los[1] << los[2];
    QTest::newRow("Vtr multiple") << 41 << "frmVtrMultiple"
                                  << "Multiple Input Enable" << mi[0] << mi[1];
    QTest::newRow("Vtr2 multiple") << 50 << "frmVtr2Multiple"
                                   << "Multiple Input Enable" << mi[0] << mi[1];
    QTest::newRow("Rpn dual indication") << 8 << "frmRpnMultiple"
                                         << "Dual Indication Enable" << mi[0] << mi[1];
    QTest::newRow("Vtr clearance") << 41 << "frmVtrClearance"
                                   << "Clearance" << cl[0] << cl[1];
    QTest::newRow("Vtr2 clearance") << 50 << "frmVtr2Clearance"
                                    << "Clearance" << cl[0] << cl[1];
    QTest::newRow("Rpn clearance") << 8 << "frmRpnClearance"
                                   << "Clearance Enable" << cl[0] << cl[1];
    QTest::newRow("Vtr yellow disable") << 41 << "frmVtrYellowDisable" << yd[0] << yd[1] << yd[2];
    QTest::newRow("Vtr2 yellow disable") << 50 << "frmVtr2YellowDisable" << yd[0] << yd[1] << yd[2];
    QTest::newRow("Rpn yellow disable") << 8 << "frmRpnYellowDisable" << yd[0] << yd[1] << yd[2];
    QTest::newRow("Vtr field check") << 41 << "frmVtrFieldCheck" << fc[0] << fc[1] << fc[2];
    QTest::newRow("Vtr2 field check") << 50 << "frmVtr2FieldCheck" << fc[0] << fc[1] << fc[2];
    QTest::newRow("Rpn red fail") << 8 << "frmRpnRedFail"
                                  << "Red Fail Enable"
                                  << "Red Fail Enable parameters have been modified."
                                  << "Close Red Fail Enable Parameter form?";
}

// A dirty form asks before closing from both the Close button and the frame's close box. No keeps
// it, Yes closes it and drops the edit, and the key stays as it was.
void ChannelFormsTest::closingQuestion() {
    QFETCH(int, model);
    QFETCH(QString, form);
    QFETCH(QString, title);
    QFETCH(QString, firstLine);
    QFETCH(QString, question);
    FormShell shell(model);
    ParameterForm* f = shell.open(form.toLatin1().constData());
    const KeyImage before = shell.state.KeyBuffer();
    QAbstractButton* box = Button(f, FirstBox(form));
    box->setChecked(!box->isChecked());
    QVERIFY(f->FormDirty());

    // The answers are used in order: No for the Close button, then Yes for the frame's close box.
    shell.dialogs.answer(DialogAnswer::No).answer(DialogAnswer::Yes);
    Button(f, QStringLiteral("cmdClose"))->click();
    QCOMPARE(shell.window->findChildWindow(form), f);
    QVERIFY(f->FormDirty());
    MainWindow::frameOf(f)->close();  // the window's close box asks the same
    QTRY_VERIFY_WITH_TIMEOUT(!shell.window->findChildWindow(form), kWindowWaitMs);

    const std::vector<MessageRequest> asked = shell.dialogs.messages();
    QCOMPARE(asked.size(), std::size_t{2});
    for (const MessageRequest& m : asked) {
        QCOMPARE(m.title, title);
        // The text is the first line, CR LF, the warning, two CR LF pairs, then the question.
        QCOMPARE(m.text, firstLine +
                             QStringLiteral("\r\nClosing this form will cause changes to be "
                                            "lost.\r\n\r\n") +
                             question);
        QCOMPARE(m.icon, MessageIcon::Question);
        QCOMPARE(m.buttons, DialogButtons::YesNo);
        QCOMPARE(m.defaultButton, DialogAnswer::No);
    }
    QCOMPARE(shell.state.KeyBuffer(), before);

    // Reopened, the form reads the key again: the dropped edit is gone, and an unchanged form
    // closes without a question.
    f = shell.open(form.toLatin1().constData());
    QVERIFY(!f->FormDirty());
    Button(f, QStringLiteral("cmdClose"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!shell.window->findChildWindow(form), kWindowWaitMs);
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{2});
}

// Menu item numbers differ by family: item 2 is Lack of Signal on Vtr and Vtr2 but Red Fail on
// Rpn, and Yellow Disable is item 7 on Vtr and Vtr2 but item 5 on Rpn.
void ChannelFormsTest::menuItemsOpenTheForms_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("form");
    QTest::newRow("Vtr 2") << 41 << 2 << "&Lack of Signal"
                           << "frmVtrLOS";
    QTest::newRow("Vtr 3") << 41 << 3 << "&Multiple Input"
                           << "frmVtrMultiple";
    QTest::newRow("Vtr 4") << 40 << 4 << "&Clearance"
                           << "frmVtrClearance";
    QTest::newRow("Vtr 6") << 41 << 6 << "&Field Check"
                           << "frmVtrFieldCheck";
    QTest::newRow("Vtr 7") << 41 << 7 << "&Yellow Disable"
                           << "frmVtrYellowDisable";
    QTest::newRow("Vtr2 2") << 50 << 2 << "&Lack of Signal"
                            << "frmVtr2LOS";
    QTest::newRow("Vtr2 3") << 51 << 3 << "&Multiple Input"
                            << "frmVtr2Multiple";
    QTest::newRow("Vtr2 4") << 50 << 4 << "&Clearance"
                            << "frmVtr2Clearance";
    QTest::newRow("Vtr2 6") << 50 << 6 << "&Field Check"
                            << "frmVtr2FieldCheck";
    QTest::newRow("Vtr2 7") << 50 << 7 << "&Yellow Disable"
                            << "frmVtr2YellowDisable";
    QTest::newRow("Rpn 2") << 8 << 2 << "&Red Fail"
                           << "frmRpnRedFail";
    QTest::newRow("Rpn 3") << 8 << 3 << "&Dual Indication"
                           << "frmRpnMultiple";
    QTest::newRow("Rpn 4") << 7 << 4 << "&Clearance"
                           << "frmRpnClearance";
    QTest::newRow("Rpn 5") << 8 << 5 << "&Yellow Disable"
                           << "frmRpnYellowDisable";
}

// The first trigger must open exactly one child window, made active under the form's object name.
void ChannelFormsTest::menuItemsOpenTheForms() {
    QFETCH(int, model);
    QFETCH(int, item);
    QFETCH(QString, caption);
    QFETCH(QString, form);
    FormShell shell(model);
    QAction* action = shell.window->action(QStringLiteral("mnuParameters(%1)").arg(item));
    QCOMPARE(action->text(), caption);
    QVERIFY(action->isEnabled());
    action->trigger();
    QCOMPARE(shell.window->childWindows().size(), 1);
    QCOMPARE(shell.window->activeChildWindow()->objectName(), form);
    // Chosen again, the open form only comes forward with its unsaved state.
    ParameterForm* f = shell.window->findChild<ParameterForm*>(form);
    QAbstractButton* box = Button(f, FirstBox(form));
    box->setChecked(!box->isChecked());
    // A second trigger must not add a window or reset the unsaved toggle.
    action->trigger();
    QCOMPARE(shell.window->childWindows().size(), 1);
    QVERIFY(f->FormDirty());
    // Queues a Yes so that a later closing question for the still-dirty form is answered.
    shell.dialogs.answer(DialogAnswer::Yes);
}

// A mouse move with no button pressed must give keyboard focus to the box under the pointer. The
// cases cover each box array, including elements in later sets and maps.
void ChannelFormsTest::focusFollowsTheMouseOverEveryArray() {
    struct Case {
        int model;
        const char* form;
        const char* box;
    };
    const Case cases[] = {{41, "frmVtrLOS", "chkEnableCh(5)"},
                          {50, "frmVtr2LOS", "chkDarkCh(100)"},
                          {8, "frmRpnMultiple", "chkEnableCh(70)"},
                          {8, "frmRpnClearance", "chkEnableCh(40)"},
                          {41, "frmVtrYellowDisable", "chkEnableCh(27)"},
                          {50, "frmVtr2FieldCheck", "chkIEnable(44)"},
                          {8, "frmRpnRedFail", "chkEnableCh(3)"}};
    for (const Case& c : cases) {
        FormShell shell(c.model);
        // Qt reports focus only for widgets in the active window, so the main window is activated
        // and awaited first.
        shell.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shell.window.get(), kWindowWaitMs));
        ParameterForm* f = shell.open(c.form);
        QAbstractButton* box = Button(f, QString::fromLatin1(c.box));
        // Local point (3, 3) inside the box, with its matching global position.
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), box->mapToGlobal(QPointF(3, 3)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        QVERIFY2(box->hasFocus(), c.box);
    }
}

// With the focus on a channel box, Alt+D, Alt+S and Alt+C press the form's buttons, not the
// menu bar's "&Datakey" and "&Setup".
void ChannelFormsTest::accessKeysFromACheckBox() {
    FormShell shell(8);
    shell.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shell.window.get(), kWindowWaitMs));
    ParameterForm* f = shell.open("frmRpnRedFail");
    // Box 17 is channel 18, the highest visible channel of the single Rpn red fail set.
    QAbstractButton* box = Button(f, QStringLiteral("chkEnableCh(17)"));
    box->setChecked(false);
    box->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), kWindowWaitMs);
    // Alt+D must reach Set to Default, which re-ticks the box, and must open no menu popup.
    QTest::keyClick(box, Qt::Key_D, Qt::AltModifier);
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(box->isChecked());
    box->setChecked(false);
    QTest::keyClick(box, Qt::Key_S, Qt::AltModifier);
    QVERIFY(!QApplication::activePopupWidget());
    // Alt+S saved with channel 18 cleared, so byte 2 holds only channel 17's bit: FF FF 01.
    QCOMPARE(At(shell.state.KeyBuffer(), 52, 3).toHex(), QByteArray("ffff01"));
    // Alt+C right after the save closes the form without any question, so the message list stays
    // empty.
    QTest::keyClick(box, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!shell.window->findChildWindow(QStringLiteral("frmRpnRedFail")),
                             kWindowWaitMs);
    QVERIFY(shell.dialogs.messages().empty());
}

// QTEST_MAIN supplies main() for this test class. Because the Q_OBJECT class is declared in this
// .cpp, its moc output is included at the end.
QTEST_MAIN(ChannelFormsTest)
#include "channel_forms_test.moc"
