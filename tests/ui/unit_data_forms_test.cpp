// SPDX-License-Identifier: GPL-3.0-or-later
// The three unit-data windows: their bytes through the controls, the checks before saving with
// their exact messages, the AMU interlocks and the family differences.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <functional>

#include "form_test_support.h"
#include "params/ui/unit_data_forms.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Copies count key bytes starting at first into ints, so QCOMPARE against a brace list of numbers
// or characters prints readable values on failure; for example, At(k, 257, 4) yields the four
// stored IP octets.
std::vector<int> At(const KeyImage& image, std::size_t first, std::size_t count) {
    return std::vector<int>(image.begin() + static_cast<long>(first),
                            image.begin() + static_cast<long>(first + count));
}

// What a control shows: a button's or label's caption, a frame's title, a list's items joined
// by "|".
QString Shown(QWidget* w) {
    // Any widget type not listed here yields an empty string, so a row naming the wrong kind of
    // control fails its comparison instead of passing unnoticed.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
        return items.join(QLatin1Char('|'));
    }
    return QString();
}

}  // namespace

// Every private slot is one test; a slot ending in _data supplies the rows that its partner slot
// fetches with QFETCH.
class UnitDataFormsTest : public QObject {
    Q_OBJECT
  private slots:
    void controlCaptions_data();
    void controlCaptions();
    void vtrAddressesAndTextsReachTheKey();
    void dhcpClientAllowsBlankAddresses();
    void addressMessagesAndFocus_data();
    void addressMessagesAndFocus();
    void hostNameUpperCasedOrRefused();
    void amuInterlocksAndCombinations();
    void saveChecksInOrder();
    void invalidStoredAmuIsReported();
    void vtr316HidesEthernet();
    void retypedAddressCountsAsChange();
    void vtr2ChannelEnables();
    void vtr2TwentyEightChannels();
    void vtr2PhasePedCaptions();
    void rpnCommPortAndFya();
    void rpnIdNumber();
    void rpnMinimumFlashReadBack();
    void rpnModelSevenDisables();
    void rpnDefaults();
};

// The controls column alternates an object name with the text that control must show; the ethernet
// pairs are shared by all three rows, and each row adds its own family's controls.
void UnitDataFormsTest::controlCaptions_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("controls");  // object name, then what it shows
    const QStringList ethernet = {"fraEthernet",
                                  "Ethernet Port",
                                  "chkEthernetLoadEnable",
                                  "Load from Datakey",
                                  "chkDHCPclient",
                                  "DHCP Client",
                                  "chkDHCPserver",
                                  "DHCP Server",
                                  "fraParams",
                                  "Static Parameters",
                                  "cmdSavetoBuffer",
                                  "&Save Form to Data Key Buffer",
                                  "cmdDefault",
                                  "Set to &Default",
                                  "cmdClose",
                                  "&Close"};
    // Single-digit entries carry a leading space, so the items line up; the Vtr and Vtr2 lists
    // hold 11 items, from 6 to 16 seconds.
    const QString sixToSixteen =
        " 6 seconds| 7 seconds| 8 seconds| 9 seconds|10 seconds|11 seconds|12 seconds|13 seconds|"
        "14 seconds|15 seconds|16 seconds";
    QTest::newRow("Vtr")
        << 41 << "frmVtrUnitData"
        << ethernet +
               QStringList{"cmbMinFlash",     sixToSixteen,  "frmAmuEnable",    "AMU Configuration",
                           "frmAMUConfig(0)", "Position #1", "frmAMUConfig(3)", "Position #4",
                           "optAMU1(0)",      "  6 Ch",      "optAMU1(1)",      "14 Ch",
                           "optAMU2(0)",      "None",        "optAMU3(2)",      "14 Ch",
                           "optAMU4(1)",      "  6 Ch",      "chk12VEnable",    "Enable"};
    QTest::newRow("Vtr2")
        << 50 << "frmVtr2UnitData"
        << ethernet +
               QStringList{"cmbMinFlash",         sixToSixteen,
                           "frmGroupEnable(0)",   "Output Group #1 - Channel Enable Configuration",
                           "frmChannelEnable(1)", "Output Group #2 - Channel Enable Configuration",
                           "fraSlot(0)",          "Slot 1",
                           "fraSlot(15)",         "Slot 8",
                           "chkChEnable(0)",      "Ch 1",
                           "chkChEnable(31)",     "Ch 32",
                           "fraOptions",          "Options",
                           "chk12VEnable",        "+12VDC PS Monitor",
                           "chkHDFU2Enable",      "HDFU #2 Enable",
                           "chk48VEnable",        "+48VDC PS Monitor"};
    QTest::newRow("Rpn") << 8 << "frmRpnUnitData"
                         << ethernet + QStringList{"cmbMinFlash",
                                                   "None|4 seconds|5 seconds|6 seconds|7 seconds|"
                                                   "8 seconds|9 seconds|10 seconds|11 seconds|"
                                                   "12 seconds|13 seconds|14 seconds|15 seconds|"
                                                   "16 seconds",
                                                   "fraComm",
                                                   "Comm Port Settings",
                                                   "fraComm1",
                                                   "Comm 1",
                                                   "fraComm2",
                                                   "Comm 2",
                                                   "cmbBaudRate(1)",
                                                   "1200|2400|4800|9600",
                                                   "cmbParity(2)",
                                                   "None|Even|Odd",
                                                   "chkDtrEnable(1)",
                                                   "DTR Enable",
                                                   "fraMinFlash",
                                                   "Minimum Flash Interval",
                                                   "fraOptions",
                                                   "Monitor Options",
                                                   "chkOption(0)",
                                                   "1.0 Sec WDT Timing",
                                                   "chkOption(1)",
                                                   "WDT Clear on PU",
                                                   "chkOption(2)",
                                                   "Red Cable Fault Enable",
                                                   "chkOption(3)",
                                                   "Recurrent Pulse Disable",
                                                   "chkOption(4)",
                                                   "Special Funct #1 Invert",
                                                   "chkOption(5)",
                                                   "Red Fail Timing Short",
                                                   "chkOption(6)",
                                                   "Lumivex Thresholds",
                                                   "chkOption(7)",
                                                   "Dual Ind Timing Long",
                                                   "chkOption(8)",
                                                   "92 Vrms Brownout",
                                                   "chkOption(9)",
                                                   "MC Coil (EE) Invert",
                                                   "chkOption(10)",
                                                   "Config Change Fault",
                                                   "fraFYA",
                                                   "Flashing Yellow Arrow",
                                                   "optFYA(0)",
                                                   "Green Arrow Group 1,3,5,7 (FYA)",
                                                   "optFYA(1)",
                                                   "Green Arrow Group 9,10,11,12 (FYAC)",
                                                   "optFYA(2)",
                                                   "Green Arrow Group 1,3,5,7 (FYAC- ModeH)",
                                                   "chkFYA(1)",
                                                   "3-10",
                                                   "chkFRDisable",
                                                   "Flash Rate Fault Disable",
                                                   "fraMonitorID",
                                                   "Monitor ID",
                                                   "lblBaudRate1",
                                                   "Baud Rate",
                                                   "lblParity1",
                                                   "Parity",
                                                   "lblFYAChannels",
                                                   "FYA Channel Enables:",
                                                   "lblIdNumber",
                                                   "ID #",
                                                   "lblName",
                                                   "Name"};
}

// Names, captions and list contents of the controls, the window caption, and the frames of
// the text boxes.
void UnitDataFormsTest::controlCaptions() {
    QFETCH(int, model);
    QFETCH(QString, form);
    QFETCH(QStringList, controls);
    FormShell shell(model);
    ParameterForm* f = shell.open(form.toLatin1().constData());
    QCOMPARE(f->windowTitle(), QStringLiteral("Unit Data Parameters"));
    // The loop steps over name and text pairs; the i + 1 < size bound stops a trailing name that
    // has no text from being read past the end.
    for (int i = 0; i + 1 < controls.size(); i += 2) {
        QWidget* w = Control<QWidget>(f, controls[i]);
        QCOMPARE(Shown(w), controls[i + 1]);
    }
    const QStringList boxes = {"txtIP", "txtSubnet", "txtGateway", "txtHostName"};
    const QStringList frames = {"IP Address", "Subnet Mask", "Default Gateway", "Host Name"};
    for (int i = 0; i < boxes.size(); ++i) {
        QLineEdit* box = Box(f, boxes[i]);
        QCOMPARE(box->maxLength(), 15);
        auto* frame = qobject_cast<QGroupBox*>(box->parentWidget());
        QVERIFY(frame);
        QCOMPARE(frame->title(), frames[i]);
    }
    // Only the horizontal-centre flag is masked out, so the vertical alignment may be anything.
    QCOMPARE(Box(f, QStringLiteral("txtIP"))->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QCOMPARE(Box(f, QStringLiteral("txtMonitorID"))->maxLength(), 40);
    // Only the Rpn row uses model 8: it has an ID number box and FYA tooltips, while the other two
    // families have a User ID box in its own frame.
    if (model == 8) {
        QCOMPARE(Box(f, QStringLiteral("txtMonitorIDNum"))->maxLength(), 8);
        QCOMPARE(Box(f, QStringLiteral("txtMonitorIDNum"))->alignment() & Qt::AlignRight,
                 Qt::AlignRight);
        QCOMPARE(Control<QWidget>(f, QStringLiteral("fraFYA"))->toolTip(),
                 QStringLiteral("Program Flashing Yellow Arrow Operation"));
        QCOMPARE(Button(f, QStringLiteral("optFYA(0)"))->toolTip(),
                 QStringLiteral(
                     "Standard Mode: Protected Green Arrows are monitored on channels 1,3,5,7."));
        const QString compact = QStringLiteral(
            "Compact Mode: Protected Green Arrows are monitored on channels 9, 10, 11, 12.");
        QCOMPARE(Button(f, QStringLiteral("optFYA(1)"))->toolTip(), compact);
        QCOMPARE(Button(f, QStringLiteral("optFYA(2)"))->toolTip(), compact);
        QCOMPARE(Button(f, QStringLiteral("chkFYA(2)"))->toolTip(),
                 QStringLiteral("Enable FYA on channel pair 5-11"));
    } else {
        QCOMPARE(Box(f, QStringLiteral("txtUserID"))->maxLength(), 40);
        auto* frame = qobject_cast<QGroupBox*>(Box(f, QStringLiteral("txtUserID"))->parentWidget());
        QVERIFY(frame);
        QCOMPARE(frame->title(), QStringLiteral("User ID"));
    }
}

void UnitDataFormsTest::vtrAddressesAndTextsReachTheKey() {
    FormShell shell(41);
    ParameterForm* form = shell.open("frmVtrUnitData");
    Box(form, QStringLiteral("txtIP"))->setText(QStringLiteral("192.168.1.100"));
    Box(form, QStringLiteral("txtMonitorID"))->setText(QString(40, QLatin1Char('M')));
    Box(form, QStringLiteral("txtUserID"))->setText(QStringLiteral("  Main St  "));
    List(form, QStringLiteral("cmbMinFlash"))->setCurrentIndex(10);
    Save(form);
    QVERIFY(shell.dialogs.messages().empty());
    const KeyImage& k = shell.state.KeyBuffer();
    QCOMPARE(At(k, 257, 4), (std::vector<int>{100, 1, 168, 192}));
    QCOMPARE(k[158], 16);
    QCOMPARE(k[176], 'M');
    QCOMPARE(k[215], 'M');  // 40 characters fill the field
    QCOMPARE(At(k, 216, 8), (std::vector<int>{'M', 'a', 'i', 'n', ' ', 'S', 't', 0}));
    // The Vtr save leaves the identification boxes trimmed.
    QCOMPARE(Box(form, QStringLiteral("txtUserID"))->text(), QStringLiteral("Main St"));
    // Reloading the controls from the buffer must give back the same 40 characters, and a form
    // that matches what it holds is not dirty.
    form->RefreshForm();
    QCOMPARE(Box(form, QStringLiteral("txtMonitorID"))->text(), QString(40, QLatin1Char('M')));
    QVERIFY(!form->FormDirty());
}

// All three addresses are left blank with the DHCP client on, so only the blank host name is
// refused; one Ok answer is queued for that message.
void UnitDataFormsTest::dhcpClientAllowsBlankAddresses() {
    FormShell shell(50);
    ParameterForm* form = shell.open("frmVtr2UnitData");
    for (const char* name : {"txtIP", "txtSubnet", "txtGateway"})
        Box(form, QString::fromLatin1(name))->setText(QStringLiteral("  "));
    Tick(form, QStringLiteral("chkDHCPclient"), true);
    Box(form, QStringLiteral("txtHostName"))->setText(QString());
    const KeyImage before = shell.state.KeyBuffer();
    shell.dialogs.answer(DialogAnswer::Ok);
    Save(form);
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
    QCOMPARE(shell.dialogs.messages()[0].title, QStringLiteral("DHCP Parameter Error"));
    QCOMPARE(shell.dialogs.messages()[0].text,
             QStringLiteral("The Host Name cannot be left blank when DHCP is enabled."));
    // Either no widget has focus or the host name box does; with scripted dialogs the main window
    // may not be active.
    QCOMPARE(QApplication::focusWidget() == nullptr ||
                 QApplication::focusWidget() == Box(form, QStringLiteral("txtHostName")),
             true);
    // A refused save leaves both the key bytes and the modified flag untouched.
    QCOMPARE(shell.state.KeyBuffer(), before);
    QVERIFY(!shell.state.BufferModified());

    // The retry shows no new message. The three blank addresses are stored as 12 zero bytes at
    // 326..337, bit 0x01 of byte 325 records the client, and the host name goes in upper-cased at
    // 338.
    Box(form, QStringLiteral("txtHostName"))->setText(QStringLiteral("cab1"));
    Save(form);
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
    const KeyImage& k = shell.state.KeyBuffer();
    QCOMPARE(At(k, 326, 12), std::vector<int>(12, 0));
    QCOMPARE(k[325] & 0x01, 1);
    QCOMPARE(At(k, 338, 5), (std::vector<int>{'C', 'A', 'B', '1', 0}));

    // With the client off the first blank box is refused.
    Tick(form, QStringLiteral("chkDHCPclient"), false);
    shell.dialogs.answer(DialogAnswer::Ok);
    Save(form);
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{2});
    QCOMPARE(shell.dialogs.messages()[1].title, QStringLiteral("Ethernet Parameter Error"));
    QCOMPARE(shell.dialogs.messages()[1].text,
             QStringLiteral("The IP address cannot be left blank when DHCP is disabled."));
}

// The stored column is the offset of the saved IP for rows that are accepted, and 0 for rows whose
// message is expected.
void UnitDataFormsTest::addressMessagesAndFocus_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("stored");  // offset of the IP address's last octet, or 0
    // Rows that are refused cover each kind of fault: only 3 octets; a trailing dot, which counts
    // as a fifth octet; and "0256", whose value is over 255 despite the leading zero.
    QTest::newRow("three octets")
        << "txtIP"
        << "10.1.2"
        << "IP address \"10.1.2\" is not valid.\r\rThe IP address contains only 3 octets. The IP "
           "address must contain 4 octets, each separated by a period, and each octet must "
           "contain a numerical value that is from 0 to 255.\r\rExample of a typical IP address: "
           "192.168.1.100"
        << 0;
    QTest::newRow("trailing dot")
        << "txtSubnet"
        << "255.255.255.0."
        << "Subnet Mask \"255.255.255.0.\" is not valid.\r\rThe Subnet Mask contains too many "
           "octets. The Subnet Mask must contain 4 octets, each separated by a period, and each "
           "octet must contain a numerical value that is from 0 to 255.\r\rExample of a typical "
           "Subnet Mask: 255.255.255.0"
        << 0;
    QTest::newRow("four digits")
        << "txtGateway"
        << "10.1.2.0256"
        << "Gateway Address \"10.1.2.0256\" is not valid.\r\rThe Gateway Address contains an "
           "octet with a value greater than 255. Each octet of the Gateway Address must contain "
           "a numerical value that is from 0 to 255.\r\rExample of a typical Gateway Address: "
           "10.0.0.1"
        << 0;
    QTest::newRow("blanks around dots") << "txtIP"
                                        << " 10 . 1 . 2 . 3 "
                                        << "" << 257;
    QTest::newRow("leading zeros") << "txtIP"
                                   << "10.1.02.003"
                                   << "" << 257;
}

void UnitDataFormsTest::addressMessagesAndFocus() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, stored);
    FormShell shell(41);
    ParameterForm* form = shell.open("frmVtrUnitData");
    // Focus is only given to widgets in the active window, so the window is activated first;
    // otherwise the focus check below could not pass.
    shell.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shell.window.get(), kWindowWaitMs));
    Box(form, box)->setText(text);
    // An answer is queued only when a message is expected, so an unexpected dialog in the accepted
    // rows finds no answer waiting.
    if (!message.isEmpty()) shell.dialogs.answer(DialogAnswer::Ok);
    Save(form);
    if (message.isEmpty()) {
        QVERIFY(shell.dialogs.messages().empty());
        QCOMPARE(At(shell.state.KeyBuffer(), static_cast<std::size_t>(stored), 4),
                 (std::vector<int>{3, 2, 1, 10}));
        return;
    }
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
    QCOMPARE(shell.dialogs.messages()[0].text, message);
    QCOMPARE(shell.dialogs.messages()[0].title, QStringLiteral("Ethernet Parameter Error"));
    QCOMPARE(shell.dialogs.messages()[0].icon, MessageIcon::Critical);
    QCOMPARE(QApplication::focusWidget(), Box(form, box));
    QVERIFY(!shell.state.BufferModified());
}

// The host name is upper-cased in the box as well as in the key, at 136 with a terminating 0; the
// message quotes the text after it is upper-cased ("AB_1").
void UnitDataFormsTest::hostNameUpperCasedOrRefused() {
    FormShell shell(8);
    ParameterForm* form = shell.open("frmRpnUnitData");
    QLineEdit* host = Box(form, QStringLiteral("txtHostName"));
    host->setText(QStringLiteral("ab-1"));
    Save(form);
    QVERIFY(shell.dialogs.messages().empty());
    QCOMPARE(host->text(), QStringLiteral("AB-1"));
    QCOMPARE(At(shell.state.KeyBuffer(), 136, 5), (std::vector<int>{'A', 'B', '-', '1', 0}));

    host->setText(QStringLiteral("ab_1"));
    shell.dialogs.answer(DialogAnswer::Ok);
    Save(form);
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
    QCOMPARE(shell.dialogs.messages()[0].title, QStringLiteral("Host Name Parameter Error"));
    QCOMPARE(shell.dialogs.messages()[0].text,
             QStringLiteral("Host Name \"AB_1\" is not valid.\r\rAn invalid character was found in "
                            "the Host Name. The numerical characters 0-9, special character -, and "
                            "alpha characters A-Z are the only characters allowed in the Host "
                            "Name."));
    // The refused save keeps the host name that was saved before.
    QCOMPARE(At(shell.state.KeyBuffer(), 136, 5), (std::vector<int>{'A', 'B', '-', '1', 0}));

    // No answer is queued here, and the message count stays at 1, which shows that the blank name
    // was saved without any dialog.
    host->setText(QString());
    Save(form);  // blank is fine while the DHCP client is off
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
    QCOMPARE(shell.state.KeyBuffer()[136], 0);
}

// Choosing 14 channels at position #1 disables position #2 and resets it to None; a 14-channel
// choice at #3 does the same to #4.
void UnitDataFormsTest::amuInterlocksAndCombinations() {
    FormShell shell(41);
    ParameterForm* form = shell.open("frmVtrUnitData");
    auto* vtr = static_cast<VtrUnitDataForm*>(form);
    QWidget* position2 = Control<QGroupBox>(form, QStringLiteral("frmAMUConfig(1)"));
    QWidget* position4 = Control<QGroupBox>(form, QStringLiteral("frmAMUConfig(3)"));

    Button(form, QStringLiteral("optAMU1(0)"))->click();  // 6 Ch
    QVERIFY(position2->isEnabled());
    Button(form, QStringLiteral("optAMU2(1)"))->click();  // 6
    Button(form, QStringLiteral("optAMU1(1)"))->click();  // 14 Ch
    QVERIFY(Button(form, QStringLiteral("optAMU2(0)"))->isChecked());
    QVERIFY(!position2->isEnabled());

    Button(form, QStringLiteral("optAMU3(1)"))->click();
    Button(form, QStringLiteral("optAMU4(1)"))->click();
    QVERIFY(position4->isEnabled());
    // The positions now hold 14, 0, 6 and 6, which is accepted, and they are saved in order at
    // 172..175.
    QVERIFY(vtr->CheckAMUEnable());  // 14, 0, 6, 6
    Save(form);
    QVERIFY(shell.dialogs.messages().empty());
    QCOMPARE(At(shell.state.KeyBuffer(), 172, 4), (std::vector<int>{14, 0, 6, 6}));

    Button(form, QStringLiteral("optAMU3(2)"))->click();  // 14 Ch at #3 clears #4
    QVERIFY(Button(form, QStringLiteral("optAMU4(0)"))->isChecked());
    QVERIFY(!position4->isEnabled());
    Button(form, QStringLiteral("optAMU3(0)"))->click();
    QVERIFY(position4->isEnabled());

    // 6, 0, 6, 0 is not a combination the monitor accepts.
    Button(form, QStringLiteral("optAMU1(0)"))->click();
    Button(form, QStringLiteral("optAMU3(1)"))->click();
    // The modified flag is cleared before the save, so the check that it is still false shows that
    // the refused save did not set it.
    const KeyImage before = shell.state.KeyBuffer();
    shell.state.setBufferModified(false);
    shell.dialogs.answer(DialogAnswer::Ok);
    Save(form);
    QCOMPARE(shell.dialogs.messages().size(), std::size_t{1});
    QCOMPARE(shell.dialogs.messages()[0].title, QStringLiteral("Corvane"));
    QCOMPARE(
        shell.dialogs.messages()[0].text,
        QStringLiteral("Invalid AMU Configuration\r\nForm data will not be saved to data buffer"));
    QCOMPARE(shell.dialogs.messages()[0].icon, MessageIcon::Critical);
    QCOMPARE(shell.state.KeyBuffer(), before);
    QVERIFY(!shell.state.BufferModified());
}

// Each save stops at the first failing check, in the order AMU, IP address, subnet mask,
// gateway, host name; the identification boxes are trimmed only once every check has passed.
void UnitDataFormsTest::saveChecksInOrder() {
    // Every check is made to fail from the start; each pass of the loop saves, checks the one new
    // message, and then fixes only that field, so the next save gets one check further.
    FormShell shell(41);
    ParameterForm* form = shell.open("frmVtrUnitData");
    Button(form, QStringLiteral("optAMU1(0)"))->click();
    Button(form, QStringLiteral("optAMU3(1)"))->click();  // 6, 0, 6, 0
    Box(form, QStringLiteral("txtIP"))->setText(QStringLiteral("1.2.3"));
    Box(form, QStringLiteral("txtSubnet"))->setText(QStringLiteral("x"));
    Box(form, QStringLiteral("txtGateway"))->setText(QStringLiteral("1..2.3"));
    Box(form, QStringLiteral("txtHostName"))->setText(QStringLiteral("a b"));
    Box(form, QStringLiteral("txtMonitorID"))->setText(QStringLiteral("  cab 7  "));
    struct Step {
        const char* title;          // of the message this save shows
        const char* start;          // how its text starts
        const char* focus;          // the box that gets the focus, or nullptr
        std::function<void()> fix;  // what makes that check pass
    };
    // The steps are listed in the order of the checks; the AMU message moves no focus, so its
    // focus entry is nullptr.
    const Step steps[] = {
        {"Corvane", "Invalid AMU Configuration\r\n", nullptr,
         [&] { Button(form, QStringLiteral("optAMU3(0)"))->click(); }},
        {"Ethernet Parameter Error", "IP address \"1.2.3\"", "txtIP",
         [&] { Box(form, QStringLiteral("txtIP"))->setText(QStringLiteral("10.0.0.2")); }},
        {"Ethernet Parameter Error", "Subnet Mask \"x\"", "txtSubnet",
         [&] { Box(form, QStringLiteral("txtSubnet"))->setText(QStringLiteral("255.0.0.0")); }},
        {"Ethernet Parameter Error", "Gateway Address \"1..2.3\"", "txtGateway",
         [&] { Box(form, QStringLiteral("txtGateway"))->setText(QStringLiteral("10.0.0.1")); }},
        {"Host Name Parameter Error", "Host Name \"A B\"", "txtHostName",
         [&] { Box(form, QStringLiteral("txtHostName"))->setText(QStringLiteral("cab7")); }},
    };
    shell.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shell.window.get(), kWindowWaitMs));
    std::size_t shown = 0;
    for (const Step& step : steps) {
        shell.dialogs.answer(DialogAnswer::Ok);
        Save(form);
        QCOMPARE(shell.dialogs.messages().size(), ++shown);
        const auto m = shell.dialogs.messages().back();
        QCOMPARE(m.title, QString::fromLatin1(step.title));
        // On failure, the full message text is printed.
        QVERIFY2(m.text.startsWith(QString::fromLatin1(step.start)), qPrintable(m.text));
        if (step.focus) QCOMPARE(QApplication::focusWidget(), Box(form, step.focus));
        QVERIFY(!shell.state.BufferModified());
        // The monitor ID keeps its blanks after every failed save, which shows that trimming
        // happens only after all checks have passed.
        QCOMPARE(Box(form, QStringLiteral("txtMonitorID"))->text(), QStringLiteral("  cab 7  "));
        step.fix();
    }
    Save(form);
    QCOMPARE(shell.dialogs.messages().size(), shown);
    QVERIFY(shell.state.BufferModified());
    QCOMPARE(Box(form, QStringLiteral("txtMonitorID"))->text(), QStringLiteral("cab 7"));
    QCOMPARE(At(shell.state.KeyBuffer(), 257, 4), (std::vector<int>{2, 0, 0, 10}));
    QCOMPARE(At(shell.state.KeyBuffer(), 269, 5), (std::vector<int>{'C', 'A', 'B', '7', 0}));
}

// The bytes {0, 14, 7, 9} are written at 172..175 and loaded; opening the form reports all four
// positions, so four Ok answers are queued before the open.
void UnitDataFormsTest::invalidStoredAmuIsReported() {
    FormShell shell(41);
    KeyImage image = shell.state.KeyBuffer();
    image[172] = 0;
    image[173] = 14;
    image[174] = 7;
    image[175] = 9;
    shell.load(image);
    for (int i = 0; i < 4; ++i) shell.dialogs.answer(DialogAnswer::Ok);
    ParameterForm* form = shell.open("frmVtrUnitData");
    const auto messages = shell.dialogs.messages();
    // One message per position, in order #1 to #4, titled with the program's name.
    QCOMPARE(messages.size(), std::size_t{4});
    for (int p = 0; p < 4; ++p) {
        QCOMPARE(messages[p].text, QStringLiteral("Invalid AMU Configuration for Assembly #%1\r\n"
                                                  "Default value of %2 will be used")
                                       .arg(p + 1)
                                       .arg(p == 0 ? 14 : 0));
        QCOMPARE(messages[p].title, QStringLiteral("Corvane"));
        QCOMPARE(messages[p].icon, MessageIcon::Critical);
    }
    // The form replaced the values: 14 channels at #1, and None at #2, #3 and #4.
    for (const char* name : {"optAMU2(0)", "optAMU3(0)"})
        QVERIFY(Button(form, QString::fromLatin1(name))->isChecked());
    QVERIFY(Button(form, QStringLiteral("optAMU1(1)"))->isChecked());
    QVERIFY(Button(form, QStringLiteral("optAMU4(0)"))->isChecked());
    // The held bytes keep the stored values: the form is changed until saved.
    QVERIFY(form->FormDirty());
    Save(form);
    QVERIFY(!form->FormDirty());
    // Saving writes the replacement values shown, {14, 0, 0, 0}, over the invalid stored ones.
    QCOMPARE(At(shell.state.KeyBuffer(), 172, 4), (std::vector<int>{14, 0, 0, 0}));
}

// Model 40 hides the ethernet frame and makes the form narrower than model 46 does; the IP box is
// still filled from the decoded buffer.
void UnitDataFormsTest::vtr316HidesEthernet() {
    FormShell shell(40);
    ParameterForm* form = shell.open("frmVtrUnitData");
    QGroupBox* ethernet = Control<QGroupBox>(form, QStringLiteral("fraEthernet"));
    QVERIFY(!ethernet->isVisibleTo(form));
    FormShell other(46);
    ParameterForm* wide = other.open("frmVtrUnitData");
    QVERIFY(Control<QGroupBox>(wide, QStringLiteral("fraEthernet"))->isVisibleTo(wide));
    QVERIFY(form->width() < wide->width());
    // Still loaded and saved.
    QCOMPARE(Box(form, QStringLiteral("txtIP"))->text(),
             QString::fromStdString(
                 DottedAddress(DecodeVtrUnitData(shell.state.KeyBuffer()).ethernet.ip)));
}

void UnitDataFormsTest::retypedAddressCountsAsChange() {
    FormShell shell(41);
    ParameterForm* form = shell.open("frmVtrUnitData");
    QLineEdit* ip = Box(form, QStringLiteral("txtIP"));
    const QString held = ip->text();
    QVERIFY(!form->FormDirty());
    ip->setText(QStringLiteral("  ") + held + QStringLiteral(" "));
    QVERIFY(!form->FormDirty());  // box contents are compared trimmed
    ip->setText(QStringLiteral("192.168.001.100"));
    QVERIFY(form->FormDirty());
}

// Every third channel is ticked, then Default turns on channels 1 to 28 and the DHCP server. The
// 28 low bits give FF FF FF 0F at 241..244, and byte 325 holds 0x02, with the client bit 0x01
// clear.
void UnitDataFormsTest::vtr2ChannelEnables() {
    FormShell shell(50);
    ParameterForm* form = shell.open("frmVtr2UnitData");
    for (int i = 0; i < 32; ++i) Tick(form, QStringLiteral("chkChEnable(%1)").arg(i), i % 3 == 0);
    Button(form, QStringLiteral("cmdDefault"))->click();
    QVERIFY(Button(form, QStringLiteral("chkChEnable(27)"))->isChecked());
    QVERIFY(!Button(form, QStringLiteral("chkChEnable(28)"))->isChecked());
    QVERIFY(Button(form, QStringLiteral("chkDHCPserver"))->isChecked());
    Save(form);
    QCOMPARE(At(shell.state.KeyBuffer(), 241, 4), (std::vector<int>{0xFF, 0xFF, 0xFF, 0x0F}));
    QCOMPARE(shell.state.KeyBuffer()[325], 0x02);
    // Turning on the two options is checked only as the whole of byte 228.
    Tick(form, QStringLiteral("chkHDFU2Enable"), true);
    Tick(form, QStringLiteral("chk48VEnable"), true);
    Save(form);
    QCOMPARE(shell.state.KeyBuffer()[228], 0x06);
}

// In the 28-channel layout, slots 7 and 15 are hidden and the captions skip past them: box 16
// reads "Ch 15" and box 29 reads "Ch 28".
void UnitDataFormsTest::vtr2TwentyEightChannels() {
    FormShell wide(50);
    const int width32 = wide.open("frmVtr2UnitData")->width();
    FormShell shell(50, 1, 28);
    ParameterForm* form = shell.open("frmVtr2UnitData");
    QVERIFY(!Control<QGroupBox>(form, QStringLiteral("fraSlot(7)"))->isVisibleTo(form));
    QVERIFY(!Control<QGroupBox>(form, QStringLiteral("fraSlot(15)"))->isVisibleTo(form));
    QVERIFY(form->width() < width32);
    QCOMPARE(Button(form, QStringLiteral("chkChEnable(16)"))->text(), QStringLiteral("Ch 15"));
    QCOMPARE(Button(form, QStringLiteral("chkChEnable(29)"))->text(), QStringLiteral("Ch 28"));
    // Only channel 15 is left on, which is bit 14: bit 6 of byte 242 gives {0, 0x40, 0, 0}. Box 14
    // lies in a hidden slot and adds nothing.
    for (int i = 0; i < 32; ++i) Tick(form, QStringLiteral("chkChEnable(%1)").arg(i), false);
    Tick(form, QStringLiteral("chkChEnable(16)"), true);
    Tick(form, QStringLiteral("chkChEnable(14)"), true);  // hidden slot: not a channel here
    Save(form);
    QCOMPARE(At(shell.state.KeyBuffer(), 241, 4), (std::vector<int>{0, 0x40, 0, 0}));
    // Default enables all 28 channels.
    Button(form, QStringLiteral("cmdDefault"))->click();
    Save(form);
    QCOMPARE(At(shell.state.KeyBuffer(), 241, 4), (std::vector<int>{0xFF, 0xFF, 0xFF, 0x0F}));
    QVERIFY(Button(form, QStringLiteral("chkChEnable(29)"))->isChecked());
    // Bits of channels 29 to 32 are written 0.
    KeyImage image = shell.state.KeyBuffer();
    image[244] = 0xFF;
    shell.load(image);
    form->RefreshForm();
    QVERIFY(form->FormDirty());
    Save(form);
    QCOMPARE(shell.state.KeyBuffer()[244], 0x0F);
}

// With this model and the last argument true, boxes 0, 4 and 13 take the captions checked here,
// while box 14 keeps the plain "Ch 15".
void UnitDataFormsTest::vtr2PhasePedCaptions() {
    FormShell shell(51, 1, 32, true);
    ParameterForm* form = shell.open("frmVtr2UnitData");
    QCOMPARE(Button(form, QStringLiteral("chkChEnable(0)"))->text(), QStringLiteral("ph1"));
    QCOMPARE(Button(form, QStringLiteral("chkChEnable(4)"))->text(), QStringLiteral("2P"));
    QCOMPARE(Button(form, QStringLiteral("chkChEnable(13)"))->text(), QStringLiteral("olB"));
    QCOMPARE(Button(form, QStringLiteral("chkChEnable(14)"))->text(), QStringLiteral("Ch 15"));
}

// Comm 2 and the Comm 1 DTR box are hidden, and Comm 2's DTR box is disabled; parity, baud and DTR
// are still set on Comm 1.
void UnitDataFormsTest::rpnCommPortAndFya() {
    FormShell shell(8);
    ParameterForm* form = shell.open("frmRpnUnitData");
    QVERIFY(!Button(form, QStringLiteral("chkDtrEnable(1)"))->isVisibleTo(form));
    QVERIFY(!Control<QGroupBox>(form, QStringLiteral("fraComm2"))->isVisibleTo(form));
    QVERIFY(!Button(form, QStringLiteral("chkDtrEnable(2)"))->isEnabled());
    List(form, QStringLiteral("cmbParity(1)"))->setCurrentIndex(2);    // Odd
    List(form, QStringLiteral("cmbBaudRate(1)"))->setCurrentIndex(1);  // 2400
    Tick(form, QStringLiteral("chkDtrEnable(1)"), true);
    // In mode 2 the FYA captions change, and the caption of pair 3 ("7-16") differs from its
    // tooltip ("7-12"); both texts are checked as they stand.
    Button(form, QStringLiteral("optFYA(2)"))->click();
    QCOMPARE(Button(form, QStringLiteral("chkFYA(0)"))->text(), QStringLiteral("1-13"));
    QCOMPARE(Button(form, QStringLiteral("chkFYA(3)"))->text(), QStringLiteral("7-16"));
    QCOMPARE(Button(form, QStringLiteral("chkFYA(3)"))->toolTip(),
             QStringLiteral("Enable FYA on channel pair 7-12"));
    Tick(form, QStringLiteral("chkFYA(0)"), true);
    Tick(form, QStringLiteral("chkFYA(3)"), true);
    Tick(form, QStringLiteral("chkFRDisable"), true);
    Save(form);
    // Bytes 76, 77 and 122 are compared whole, without being split into the fields set above.
    QCOMPARE(shell.state.KeyBuffer()[76], 0x1E);
    QCOMPARE(shell.state.KeyBuffer()[77], 0x10);
    QCOMPARE(shell.state.KeyBuffer()[122], 0xD9);
    // Picking mode 1 without saving changes the captions; the reload below then brings back the
    // saved mode 2, and the form is not dirty.
    Button(form, QStringLiteral("optFYA(1)"))->click();
    QCOMPARE(Button(form, QStringLiteral("chkFYA(0)"))->text(), QStringLiteral("1-9"));
    // Reading back selects the same controls.
    form->RefreshForm();
    QCOMPARE(List(form, QStringLiteral("cmbParity(1)"))->currentText(), QStringLiteral("Odd"));
    QCOMPARE(List(form, QStringLiteral("cmbBaudRate(1)"))->currentText(), QStringLiteral("2400"));
    QVERIFY(Button(form, QStringLiteral("optFYA(2)"))->isChecked());
    QVERIFY(!form->FormDirty());
}

// 300 is 0x012C and is stored low byte first at 78..81 as {0x2C, 0x01, 0, 0}. "00300" is not a
// change because the box is compared as a number, and a blank box saves as 0.
void UnitDataFormsTest::rpnIdNumber() {
    FormShell shell(8);
    ParameterForm* form = shell.open("frmRpnUnitData");
    QLineEdit* id = Box(form, QStringLiteral("txtMonitorIDNum"));
    id->setText(QStringLiteral("300"));
    Save(form);
    QCOMPARE(At(shell.state.KeyBuffer(), 78, 4), (std::vector<int>{0x2C, 0x01, 0, 0}));
    id->setText(QStringLiteral("00300"));
    QVERIFY(!form->FormDirty());  // compared as a number
    id->setText(QString());
    QVERIFY(form->FormDirty());
    Save(form);
    QCOMPARE(At(shell.state.KeyBuffer(), 78, 4), (std::vector<int>{0, 0, 0, 0}));

    // Bytes 78 and 81 set to 7 and 0x06 give 0x06000007, which is above the box's limit of
    // 100663295 (0x05FFFFFF); the box reads that value back as "0".
    KeyImage image = shell.state.KeyBuffer();
    image[78] = 7;
    image[81] = 0x06;
    shell.load(image);
    form->RefreshForm();
    QCOMPARE(id->text(), QStringLiteral("0"));
    // A nine-digit number the key can hold is shown whole and kept by a save.
    image[78] = 0x00;
    image[79] = 0xE1;
    image[80] = 0xF5;
    image[81] = 0x05;  // 100000000
    shell.load(image);
    form->RefreshForm();
    QCOMPARE(id->text(), QStringLiteral("100000000"));
    Save(form);
    QCOMPARE(At(shell.state.KeyBuffer(), 78, 4), (std::vector<int>{0x00, 0xE1, 0xF5, 0x05}));
    // Typing in the widened box stops at the largest number the key reads back.
    id->setText(QStringLiteral("10066329"));
    id->end(false);
    QTest::keyClick(id, Qt::Key_6);
    QCOMPARE(id->text(), QStringLiteral("10066329"));
    QTest::keyClick(id, Qt::Key_5);
    QCOMPARE(id->text(), QStringLiteral("100663295"));
    Save(form);
    form->RefreshForm();
    QCOMPARE(id->text(), QStringLiteral("100663295"));
}

// The Rpn list has 14 items: None, then 4 to 16 seconds. The stored values 3, 17 and 255 are
// outside them, so each shows as "6 seconds" and is saved back as 6.
void UnitDataFormsTest::rpnMinimumFlashReadBack() {
    FormShell shell(8);
    ParameterForm* form = shell.open("frmRpnUnitData");
    QComboBox* flash = List(form, QStringLiteral("cmbMinFlash"));
    QCOMPARE(flash->count(), 14);
    QCOMPARE(flash->itemText(0), QStringLiteral("None"));
    QCOMPARE(flash->itemText(1), QStringLiteral("4 seconds"));
    QCOMPARE(flash->itemText(13), QStringLiteral("16 seconds"));
    struct Case {
        int stored;
        QString shown;
        int saved;
    };
    const Case cases[] = {{0, "None", 0},         {4, "4 seconds", 4},    {10, "10 seconds", 10},
                          {13, "13 seconds", 13}, {16, "16 seconds", 16}, {3, "6 seconds", 6},
                          {17, "6 seconds", 6},   {255, "6 seconds", 6}};
    for (const Case& c : cases) {
        KeyImage image = shell.state.KeyBuffer();
        image[73] = static_cast<std::uint8_t>(c.stored);
        shell.load(image);
        form->RefreshForm();
        QCOMPARE(flash->currentText(), c.shown);
        Save(form);
        QCOMPARE(int(shell.state.KeyBuffer()[73]), c.saved);
    }
}

// Model 7 with type 1 disables the whole Comm 1 frame but leaves the minimum flash list enabled.
void UnitDataFormsTest::rpnModelSevenDisables() {
    FormShell plain(7, 1);
    ParameterForm* form = plain.open("frmRpnUnitData");
    QVERIFY(!List(form, QStringLiteral("cmbBaudRate(1)"))->isEnabled());
    QVERIFY(!List(form, QStringLiteral("cmbParity(1)"))->isEnabled());
    QVERIFY(!Control<QGroupBox>(form, QStringLiteral("fraComm"))->isEnabled());
    for (const char* name : {"fraComm1", "lblBaudRate1", "lblParity1", "chkDtrEnable(1)"})
        QVERIFY(!Control<QWidget>(form, QString::fromLatin1(name))->isEnabled());
    QVERIFY(List(form, QStringLiteral("cmbMinFlash"))->isEnabled());

    // With type 20, model 7 also disables the flash list and all options except 2, 4 and 6, while
    // model 8 with type 20 keeps the comm list and option 0 enabled.
    FormShell alt(7, 20);
    form = alt.open("frmRpnUnitData");
    QVERIFY(!List(form, QStringLiteral("cmbMinFlash"))->isEnabled());
    for (int i = 0; i < 11; ++i) {
        const bool editable = i == 2 || i == 4 || i == 6;
        QCOMPARE(Button(form, QStringLiteral("chkOption(%1)").arg(i))->isEnabled(), editable);
    }
    FormShell rpn(8, 20);
    form = rpn.open("frmRpnUnitData");
    QVERIFY(List(form, QStringLiteral("cmbBaudRate(1)"))->isEnabled());
    QVERIFY(Button(form, QStringLiteral("chkOption(0)"))->isEnabled());
}

// Default resets the flash to 4 seconds, the FYA mode to standard and the ID to 0, but leaves the
// flash-rate box as it was.
void UnitDataFormsTest::rpnDefaults() {
    FormShell alt(8, 20);
    ParameterForm* form = alt.open("frmRpnUnitData");
    Tick(form, QStringLiteral("chkFRDisable"), true);
    Button(form, QStringLiteral("optFYA(1)"))->click();
    Box(form, QStringLiteral("txtMonitorIDNum"))->setText(QStringLiteral("12"));
    Button(form, QStringLiteral("cmdDefault"))->click();
    QCOMPARE(List(form, QStringLiteral("cmbMinFlash"))->currentText(), QStringLiteral("4 seconds"));
    QVERIFY(Button(form, QStringLiteral("optFYA(0)"))->isChecked());
    QVERIFY(Button(form, QStringLiteral("chkFRDisable"))->isChecked());  // not a default
    QCOMPARE(Box(form, QStringLiteral("txtMonitorIDNum"))->text(), QStringLiteral("0"));
    Save(form);
    const KeyImage& k = alt.state.KeyBuffer();
    QCOMPARE(At(k, 73, 5), (std::vector<int>{4, 0x45, 0x04, 0x10, 0x10}));
    QCOMPARE(k[122], 0x40);
    QCOMPARE(k[123], 0x02);
    QCOMPARE(At(k, 124, 12), (std::vector<int>{100, 1, 168, 192, 0, 255, 255, 255, 0, 0, 0, 0}));

    // For the Vtr family, Default gives a 6-second flash at 158 with 1 at 159, AMU {14, 0, 0, 0},
    // and 0 at 256.
    FormShell vtr(41);
    form = vtr.open("frmVtrUnitData");
    Button(form, QStringLiteral("cmdDefault"))->click();
    Save(form);
    QCOMPARE(At(vtr.state.KeyBuffer(), 158, 2), (std::vector<int>{6, 1}));
    QCOMPARE(At(vtr.state.KeyBuffer(), 172, 4), (std::vector<int>{14, 0, 0, 0}));
    QCOMPARE(vtr.state.KeyBuffer()[256], 0);
}

// QTEST_MAIN builds the application object and runs each private slot as a test, feeding the _data
// rows to their partners.
QTEST_MAIN(UnitDataFormsTest)
#include "unit_data_forms_test.moc"
