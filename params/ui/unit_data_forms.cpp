// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/unit_data_forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/app_state.h"
#include "app/ui/main_window.h"
#include "app/version.h"
#include "params/channels.h"

namespace corvane {

namespace {

// Caption, modified notice and close question shared by all three unit-data forms through
// UnitDataForm's constructor.
const FormTexts kUnitDataTexts{QStringLiteral("Unit Data Parameters"),
                               QStringLiteral("Unit Data parameters have been modified."),
                               QStringLiteral("Close Unit Data Parameter form?")};

const FormInfo& FormNamed(std::string_view name) {
    // Dereferences FindForm's result unchecked; it is called only with the three unit-data form
    // names.
    return *FindForm(name);
}

QString Trimmed(const QString& text) {
    // Trims by way of UTF-32, so TrimBlanks32, not QString::trimmed, decides what counts as a
    // blank.
    return FromU32(TrimBlanks32(ToU32(text)));
}

QCheckBox* Check(QWidget* parent, const QString& name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QLineEdit* AddressBox(QWidget* parent, const QString& name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(15);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")) +
                       24);
    return box;
}

QGroupBox* Group(QWidget* parent, const QString& name, const QString& title) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(name);
    return g;
}

// A frame holding one control.
QGroupBox* Around(QWidget* parent, const QString& name, const QString& title, QWidget* inside) {
    // Reparents inside to the new frame whatever its previous parent, so the frame owns it and the
    // caller needs only to add the frame to a layout.
    QGroupBox* g = Group(parent, name, title);
    auto* l = new QVBoxLayout(g);
    inside->setParent(g);
    l->addWidget(inside);
    return g;
}

// The Vtr and Vtr2 minimum flash list: item k is k + 6 seconds.
void FillSixToSixteen(QComboBox* box) {
    // Items 0 to 10 read 6 to 16 seconds, with the number padded to two places, for example " 6
    // seconds".
    for (int s = 6; s <= 16; ++s)
        box->addItem(QStringLiteral("%1 seconds").arg(s, 2, 10, QLatin1Char(' ')));
}

int VtrFlashItem(std::uint8_t value) {
    // Maps a stored value to a list item: 6 to 16 give value - 6 (10 gives item 4). Anything else
    // falls back to item 0, which encodeControls would then save as 6.
    return value >= 6 && value <= 16 ? value - 6 : 0;
}

}  // namespace

// --- Ethernet section ------------------------------------------------------------------------

void EthernetControls::build(QWidget* form) {
    // Creates the whole section under form. The caller adds fraEthernet to its own layout, and
    // show, params and texts need build to have run first.
    fraEthernet = Group(form, QStringLiteral("fraEthernet"), QStringLiteral("Ethernet Port"));
    auto* l = new QVBoxLayout(fraEthernet);
    chkEthernetLoadEnable = Check(fraEthernet, QStringLiteral("chkEthernetLoadEnable"),
                                  QStringLiteral("Load from Datakey"));
    chkDHCPclient =
        Check(fraEthernet, QStringLiteral("chkDHCPclient"), QStringLiteral("DHCP Client"));
    chkDHCPserver =
        Check(fraEthernet, QStringLiteral("chkDHCPserver"), QStringLiteral("DHCP Server"));
    l->addWidget(chkEthernetLoadEnable);
    l->addWidget(chkDHCPclient);
    l->addWidget(chkDHCPserver);
    QGroupBox* fraParams =
        Group(fraEthernet, QStringLiteral("fraParams"), QStringLiteral("Static Parameters"));
    auto* p = new QVBoxLayout(fraParams);
    txtIP = AddressBox(fraParams, QStringLiteral("txtIP"));
    txtSubnet = AddressBox(fraParams, QStringLiteral("txtSubnet"));
    txtGateway = AddressBox(fraParams, QStringLiteral("txtGateway"));
    p->addWidget(Around(fraParams, QStringLiteral("fraIP"), QStringLiteral("IP Address"), txtIP));
    p->addWidget(
        Around(fraParams, QStringLiteral("fraSubnet"), QStringLiteral("Subnet Mask"), txtSubnet));
    p->addWidget(Around(fraParams, QStringLiteral("fraGateway"), QStringLiteral("Default Gateway"),
                        txtGateway));
    l->addWidget(fraParams);
    // Reuses AddressBox for its naming and length limit, then overrides the alignment and the
    // width, which is sized to kHostNameSize 'W' characters.
    txtHostName = AddressBox(fraEthernet, QStringLiteral("txtHostName"));
    txtHostName->setAlignment(Qt::AlignLeft);
    txtHostName->setFixedWidth(
        txtHostName->fontMetrics().horizontalAdvance(QString(kHostNameSize, QLatin1Char('W'))) +
        12);
    l->addWidget(Around(fraEthernet, QStringLiteral("fraHostName"), QStringLiteral("Host Name"),
                        txtHostName));
    l->addStretch();
}

void EthernetControls::show(const EthernetParams& e) {
    chkEthernetLoadEnable->setChecked(e.loadFromKey);
    chkDHCPclient->setChecked(e.dhcpClient);
    chkDHCPserver->setChecked(e.dhcpServer);
    // textsOf returns IP, subnet, gateway and host name in that order; the indexes below depend on
    // it.
    const std::vector<QString> t = textsOf(e);
    txtIP->setText(t[0]);
    txtSubnet->setText(t[1]);
    txtGateway->setText(t[2]);
    txtHostName->setText(t[3]);
}

EthernetParams EthernetControls::params() const {
    EthernetParams e;
    e.loadFromKey = chkEthernetLoadEnable->isChecked();
    e.dhcpClient = chkDHCPclient->isChecked();
    e.dhcpServer = chkDHCPserver->isChecked();
    // The address texts are parsed as they stand. validateEthernet is what checks them and
    // rewrites the boxes before a save.
    e.ip = IPTextToOctets(ToU32(txtIP->text()));
    e.subnet = IPTextToOctets(ToU32(txtSubnet->text()));
    e.gateway = IPTextToOctets(ToU32(txtGateway->text()));
    // The host name is blank-trimmed before it is turned into key bytes.
    e.hostName = KeyTextBytes(TrimBlanks32(ToU32(txtHostName->text())));
    return e;
}

std::vector<QString> EthernetControls::texts() const {
    // Same order as textsOf and trimmed, so the shown texts line up item for item with those made
    // from stored parameters.
    return {Trimmed(txtIP->text()), Trimmed(txtSubnet->text()), Trimmed(txtGateway->text()),
            Trimmed(txtHostName->text())};
}

std::vector<QString> EthernetControls::textsOf(const EthernetParams& e) {
    return {QString::fromStdString(DottedAddress(e.ip)),
            QString::fromStdString(DottedAddress(e.subnet)),
            QString::fromStdString(DottedAddress(e.gateway)), FromKeyText(e.hostName)};
}

// --- common unit-data behaviour ----------------------------------------------------------------

UnitDataForm::UnitDataForm(MainWindow& main, const FormInfo& info)
    : ParameterForm(main, info, kUnitDataTexts) {}

QGroupBox* UnitDataForm::frame(const QString& name, const QString& title) {
    return Group(this, name, title);
}

QLineEdit* UnitDataForm::identityBox(const QString& name, int maxLength, TextFilter filter) {
    // Text boxes get a fixed-pitch font and a width of maxLength + 1 'W' characters. Digit boxes
    // keep the default font and width, which the caller sets.
    auto* box = new FilteredLineEdit(filter, this);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    if (filter == TextFilter::Text) {
        box->setFont(FixedPitchFont());
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(maxLength + 1, 'W')) + 12);
    }
    return box;
}

// The shared end of the Vtr and Vtr2 constructors: Monitor ID and User ID go below whatever left
// already holds, and the Ethernet frame goes beside left in top. addButtons runs after the body
// layout is complete.
void UnitDataForm::finishVtrLayout(QVBoxLayout* root, QHBoxLayout* top, QVBoxLayout* left,
                                   QLineEdit*& txtMonitorID, QLineEdit*& txtUserID) {
    // 40 characters each; the caller's pointers are set through the references.
    txtMonitorID = identityBox(QStringLiteral("txtMonitorID"), 40, TextFilter::Text);
    txtUserID = identityBox(QStringLiteral("txtUserID"), 40, TextFilter::Text);
    left->addWidget(
        Around(this, QStringLiteral("fraMonitorID"), QStringLiteral("Monitor ID"), txtMonitorID));
    left->addWidget(
        Around(this, QStringLiteral("fraUserID"), QStringLiteral("User ID"), txtUserID));
    left->addStretch();
    top->addLayout(left);

    eth_.build(this);
    top->addWidget(eth_.fraEthernet);
    root->addLayout(top);
    addButtons();
}

bool UnitDataForm::ethernetShown() const {
    // isVisibleTo(this) judges visibility relative to the form, so the answer holds even before
    // the form itself is shown, once applyCaptions has hidden the frame.
    return eth_.fraEthernet->isVisibleTo(this);
}

std::vector<ByteRange> UnitDataForm::hiddenRanges() const {
    // A visible section sets no range aside.
    if (ethernetShown()) return {};
    // Flags, three addresses of 4 bytes and the host name.
    const std::size_t first = EthernetFlagsOffset(state().options.family());
    return {{first, first + 12 + kHostNameSize}};
}

bool UnitDataForm::validateEthernet() {
    // A section the target does not show keeps what the key holds, valid or not: the user
    // could neither see the message's box nor mend it.
    if (!ethernetShown()) return true;
    // The DHCP client state goes to every check together with the text.
    const bool dhcp = eth_.chkDHCPclient->isChecked();
    struct Address {
        QLineEdit* box;
        const char* name;
        const char* example;
    };
    const Address addresses[] = {{eth_.txtIP, "IP address", "192.168.1.100"},
                                 {eth_.txtSubnet, "Subnet Mask", "255.255.255.0"},
                                 {eth_.txtGateway, "Gateway Address", "10.0.0.1"}};
    // Checks IP, then subnet, then gateway. The first failure shows its message, focuses that box
    // and stops, so later boxes are not checked.
    for (const Address& a : addresses) {
        std::u32string text = ToU32(a.box->text());
        const auto message = ChkIP(text, a.example, dhcp, a.name, "Ethernet Parameter Error");
        // The text is written back after ChkIP whether it passes or fails, so any change ChkIP
        // made to the string shows in the box.
        a.box->setText(FromU32(text));
        if (message) {
            showMessage(*message);
            a.box->setFocus();
            return false;
        }
    }
    std::u32string host = ToU32(eth_.txtHostName->text());
    // The host name is checked only after all three addresses pass, and gets the same write-back,
    // message and focus handling.
    const auto message = CheckHostName(host, dhcp);
    eth_.txtHostName->setText(FromU32(host));
    if (message) {
        showMessage(*message);
        eth_.txtHostName->setFocus();
        return false;
    }
    return true;
}

// --- Vtr -----------------------------------------------------------------------------------------

VtrUnitDataForm::VtrUnitDataForm(MainWindow& main)
    : UnitDataForm(main, FormNamed("frmVtrUnitData")) {
    auto* root = new QVBoxLayout(body());
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;

    auto* firstRow = new QHBoxLayout;
    cmbMinFlash_ = new QComboBox(this);
    cmbMinFlash_->setObjectName(QStringLiteral("cmbMinFlash"));
    // The same 6 to 16 second list as Vtr2, read through VtrFlashItem.
    FillSixToSixteen(cmbMinFlash_);
    firstRow->addWidget(Around(this, QStringLiteral("fraMinFlash"),
                               QStringLiteral("Minimum Flash Interval"), cmbMinFlash_));
    chk12VEnable_ = Check(this, QStringLiteral("chk12VEnable"), QStringLiteral("Enable"));
    firstRow->addWidget(Around(this, QStringLiteral("fra12V"),
                               QStringLiteral("+12VDC Power Supply Monitor"), chk12VEnable_));
    firstRow->addStretch();
    left->addLayout(firstRow);

    QGroupBox* amu = frame(QStringLiteral("frmAmuEnable"), QStringLiteral("AMU Configuration"));
    auto* amuRow = new QHBoxLayout(amu);
    // Captions by position: position 1 offers 6 or 14 channels, positions 2 and 4 None or 6, and
    // position 3 None, 6 or 14. Button order must match the kValues tables in showModel and
    // encodeControls.
    const QStringList captions[4] = {
        {QStringLiteral("  6 Ch"), QStringLiteral("14 Ch")},
        {QStringLiteral("None"), QStringLiteral("  6 Ch")},
        {QStringLiteral("None"), QStringLiteral("  6 Ch"), QStringLiteral("14 Ch")},
        {QStringLiteral("None"), QStringLiteral("  6 Ch")}};
    for (int p = 0; p < 4; ++p) {
        frmAMUConfig_[p] = Group(amu, ArrayName(QStringLiteral("frmAMUConfig"), p),
                                 QStringLiteral("Position #%1").arg(p + 1));
        auto* col = new QVBoxLayout(frmAMUConfig_[p]);
        for (int i = 0; i < captions[p].size(); ++i) {
            auto* b = new QRadioButton(captions[p][i], frmAMUConfig_[p]);
            b->setObjectName(ArrayName(QStringLiteral("optAMU%1").arg(p + 1), i));
            col->addWidget(b);
            optAMU_[p].push_back(b);
        }
        col->addStretch();
        amuRow->addWidget(frmAMUConfig_[p]);
    }
    // Only positions 1 and 3 affect another position, so only their buttons are connected. clicked
    // fires on user action only, which is why showModel calls the handlers itself.
    for (QRadioButton* b : optAMU_[0])
        connect(b, &QRadioButton::clicked, this, [this] { optAMU1_Click(); });
    for (QRadioButton* b : optAMU_[2])
        connect(b, &QRadioButton::clicked, this, [this] { optAMU3_Click(); });
    left->addWidget(amu);

    // Passes the members by reference so finishVtrLayout creates and stores the two ID boxes.
    finishVtrLayout(root, top, left, txtMonitorID_, txtUserID_);
}

void VtrUnitDataForm::applyCaptions() {
    // The VTR-316 has no Ethernet port: the section is cut off but still loaded and saved.
    if (state().options.TargetModel == 40) eth_.fraEthernet->hide();
    fixSize();
}

std::vector<std::size_t> VtrUnitDataForm::heldOffsets() const {
    constexpr const KeyLayout& L = kVtrLayout;
    const std::size_t amu = L.outputAssembly.first;
    // One offset per position for the four AMU bytes, alongside the first bytes of minimum flash,
    // unit options and the Ethernet flags.
    return {L.minimumFlash.first, L.unitOptions.first, amu, amu + 1, amu + 2, amu + 3,
            L.ethernetFlags.first};
}

void VtrUnitDataForm::optAMU1_Click() {
    // Position 1 at 14 channels forces position 2 to None and locks it. Any other choice unlocks
    // position 2 but leaves its selection as it was.
    if (optAMU_[0][1]->isChecked()) {
        optAMU_[1][0]->setChecked(true);
        frmAMUConfig_[1]->setEnabled(false);
    } else {
        frmAMUConfig_[1]->setEnabled(true);
    }
}

void VtrUnitDataForm::optAMU3_Click() {
    // The same rule ties position 3 at 14 channels to position 4.
    if (optAMU_[2][2]->isChecked()) {
        optAMU_[3][0]->setChecked(true);
        frmAMUConfig_[3]->setEnabled(false);
    } else {
        frmAMUConfig_[3]->setEnabled(true);
    }
}

void VtrUnitDataForm::showModel(const VtrUnitData& u, bool report) {
    cmbMinFlash_->setCurrentIndex(VtrFlashItem(u.minFlash));
    // Per position: the stored values it allows, and the button each selects.
    static constexpr std::uint8_t kValues[4][3] = {
        {6, 14, 255}, {0, 6, 255}, {0, 6, 14}, {0, 6, 255}};
    // Fallback button when the stored byte matches none: the 14-channel button for position 1 and
    // None for the others, the same values the message names.
    static constexpr int kDefaultButton[4] = {1, 0, 0, 0};
    for (int p = 0; p < 4; ++p) {
        int button = -1;
        for (int i = 0; i < static_cast<int>(optAMU_[p].size()); ++i)
            if (kValues[p][i] == u.amu[p]) button = i;
        if (button < 0) {
            button = kDefaultButton[p];
            // Only a loaded image reports; defaults pass report false and stay silent.
            if (report) {
                showMessage({std::string(kProductName),
                             "Invalid AMU Configuration for Assembly #" + std::to_string(p + 1) +
                                 "\r\nDefault value of " + (p == 0 ? "14" : "0") + " will be used",
                             MessageIcon::Critical});
            }
        }
        // The handlers are called directly because setChecked does not emit clicked. This keeps
        // positions 2 and 4 locked or unlocked to match what was loaded.
        optAMU_[p][button]->setChecked(true);
        if (p == 0) optAMU1_Click();
        if (p == 2) optAMU3_Click();
    }
    chk12VEnable_->setChecked(u.supply12V);
    txtMonitorID_->setText(FromKeyText(u.monitorId));
    txtUserID_->setText(FromKeyText(u.userId));
    eth_.show(u.ethernet);
}

std::vector<QString> VtrUnitDataForm::showImage(const KeyImage& image) {
    const VtrUnitData u = DecodeVtrUnitData(image);
    showModel(u, true);
    // Stored texts in the order controlTexts returns them: monitor ID, user ID, then the four
    // Ethernet texts.
    std::vector<QString> texts{FromKeyText(u.monitorId), FromKeyText(u.userId)};
    for (const QString& t : EthernetControls::textsOf(u.ethernet)) texts.push_back(t);
    return texts;
}

void VtrUnitDataForm::encodeControls(KeyImage& image) const {
    // Starts from the image's own decoded data, so any field this form has no control for keeps
    // its stored value.
    VtrUnitData u = DecodeVtrUnitData(image);
    // Item k encodes as k + 6, the inverse of VtrFlashItem over 6 to 16.
    u.minFlash = static_cast<std::uint8_t>(cmbMinFlash_->currentIndex() + 6);
    u.supply12V = chk12VEnable_->isChecked();
    // Differs from showModel's table only in unused columns. For example, position 1's buttons
    // write 6 and 14, and position 3's write 0, 6 and 14.
    static constexpr std::uint8_t kValues[4][3] = {{6, 14, 0}, {0, 6, 0}, {0, 6, 14}, {0, 6, 0}};
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < static_cast<int>(optAMU_[p].size()); ++i)
            if (optAMU_[p][i]->isChecked()) u.amu[p] = kValues[p][i];
    u.monitorId = KeyTextBytes(TrimBlanks32(ToU32(txtMonitorID_->text())));
    u.userId = KeyTextBytes(TrimBlanks32(ToU32(txtUserID_->text())));
    u.ethernet = eth_.params();
    EncodeVtrUnitData(u, image);
}

std::vector<QString> VtrUnitDataForm::controlTexts() const {
    std::vector<QString> texts{Trimmed(txtMonitorID_->text()), Trimmed(txtUserID_->text())};
    for (const QString& t : eth_.texts()) texts.push_back(t);
    return texts;
}

void VtrUnitDataForm::setDefaults() {
    showModel(DefaultVtrUnitData(), false);
}

bool VtrUnitDataForm::CheckAMUEnable() const {
    // Encodes into a copy of the key buffer, leaving the real buffer unchanged, then checks the
    // AMU bytes read back. The check therefore sees the values exactly as they would be stored.
    KeyImage scratch = state().KeyBuffer();
    encodeControls(scratch);
    return corvane::CheckAMUEnable(DecodeVtrUnitData(scratch).amu);
}

bool VtrUnitDataForm::validateForSave() {
    // The AMU check runs first, then Ethernet. The ID boxes are trimmed only once both pass, so a
    // refused save leaves them as typed.
    if (!CheckAMUEnable()) {
        showMessage({std::string(kProductName),
                     "Invalid AMU Configuration\r\nForm data will not be saved to data buffer",
                     MessageIcon::Critical});
        return false;
    }
    if (!validateEthernet()) return false;
    txtMonitorID_->setText(Trimmed(txtMonitorID_->text()));
    txtUserID_->setText(Trimmed(txtUserID_->text()));
    return true;
}

// --- Vtr2 ----------------------------------------------------------------------------------------

Vtr2UnitDataForm::Vtr2UnitDataForm(MainWindow& main)
    : UnitDataForm(main, FormNamed("frmVtr2UnitData")) {
    auto* root = new QVBoxLayout(body());
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;

    const QString groupNames[2] = {QStringLiteral("frmGroupEnable(0)"),
                                   QStringLiteral("frmChannelEnable(1)")};
    for (int g = 0; g < 2; ++g) {
        groups_[g] =
            frame(groupNames[g],
                  QStringLiteral("Output Group #%1 - Channel Enable Configuration").arg(g + 1));
        auto* row = new QHBoxLayout(groups_[g]);
        for (int s = 0; s < 8; ++s) {
            // Slots run from 0 to 15 across both groups, and the box index is 2 * slot + k. Slot 3
            // of group 2 is slot 10 and holds boxes 20 and 21, captioned Ch 21 and Ch 22.
            const int slot = 8 * g + s;
            fraSlot_[slot] = Group(groups_[g], ArrayName(QStringLiteral("fraSlot"), slot),
                                   QStringLiteral("Slot %1").arg(s + 1));
            auto* col = new QVBoxLayout(fraSlot_[slot]);
            for (int k = 0; k < 2; ++k) {
                const int index = 2 * slot + k;
                chkChEnable_[index] =
                    Check(fraSlot_[slot], ArrayName(QStringLiteral("chkChEnable"), index),
                          QStringLiteral("Ch %1").arg(index + 1));
                col->addWidget(chkChEnable_[index]);
            }
            row->addWidget(fraSlot_[slot]);
        }
        row->addStretch();
        left->addWidget(groups_[g]);
    }

    auto* middle = new QHBoxLayout;
    QGroupBox* options = frame(QStringLiteral("fraOptions"), QStringLiteral("Options"));
    auto* ol = new QVBoxLayout(options);
    chk12VEnable_ =
        Check(options, QStringLiteral("chk12VEnable"), QStringLiteral("+12VDC PS Monitor"));
    chkHDFU2Enable_ =
        Check(options, QStringLiteral("chkHDFU2Enable"), QStringLiteral("HDFU #2 Enable"));
    chk48VEnable_ =
        Check(options, QStringLiteral("chk48VEnable"), QStringLiteral("+48VDC PS Monitor"));
    ol->addWidget(chk12VEnable_);
    ol->addWidget(chkHDFU2Enable_);
    ol->addWidget(chk48VEnable_);
    middle->addWidget(options);
    cmbMinFlash_ = new QComboBox(this);
    cmbMinFlash_->setObjectName(QStringLiteral("cmbMinFlash"));
    FillSixToSixteen(cmbMinFlash_);
    auto* flashColumn = new QVBoxLayout;
    flashColumn->addWidget(Around(this, QStringLiteral("fraMinFlash"),
                                  QStringLiteral("Minimum Flash Interval"), cmbMinFlash_));
    flashColumn->addStretch();
    middle->addLayout(flashColumn);
    middle->addStretch();
    left->addLayout(middle);

    finishVtrLayout(root, top, left, txtMonitorID_, txtUserID_);
}

int Vtr2UnitDataForm::channelCount() const {
    // Any ChMax other than 28 counts as 32 channels.
    return state().options.ChMax == 28 ? 28 : 32;
}

int Vtr2UnitDataForm::boxOfChannel(int n) const {
    // With 28 channels the eighth slot of each group is gone: channels 15 to 28 move to the
    // second group's first seven slots.
    if (channelCount() == 28 && n >= 15) return n + 1;
    // With 28 channels, channel 15 maps to box 16 (the second group's first slot) and channel 28
    // to box 29. Otherwise channel n is box n - 1.
    return n - 1;
}

void Vtr2UnitDataForm::applyCaptions() {
    if (channelCount() == 28) {
        // Hides the eighth slot of each group, boxes 14-15 and 30-31, and recaptions boxes 16 to
        // 29 as Ch 15 to 28 to match boxOfChannel.
        fraSlot_[7]->hide();
        fraSlot_[15]->hide();
        for (int index = 16; index <= 29; ++index)
            chkChEnable_[index]->setText(QStringLiteral("Ch %1").arg(index - 1));
    }
    const RunOptions& o = state().options;
    // Channels 1 to 14 sit in boxes 0 to 13 in both layouts, so only they take ChannelLabel
    // captions. Without the option they are reset to Ch n.
    for (int n = 1; n <= 14; ++n) {
        const QString label =
            o.PhasePedLabels ? Trimmed(QString::fromStdString(ChannelLabel(n, true, o.TargetModel)))
                             : QStringLiteral("Ch %1").arg(n);
        chkChEnable_[n - 1]->setText(label);
    }
    fixSize();
}

std::vector<std::size_t> Vtr2UnitDataForm::heldOffsets() const {
    constexpr const KeyLayout& L = kVtr2Layout;
    const std::size_t enable = L.channelEnable.first;
    // Four enable bytes, 32 channel bits, plus the first bytes of minimum flash, unit options and
    // the Ethernet flags.
    return {L.minimumFlash.first, L.unitOptions.first,  enable, enable + 1, enable + 2,
            enable + 3,           L.ethernetFlags.first};
}

void Vtr2UnitDataForm::showModel(const Vtr2UnitData& u) {
    cmbMinFlash_->setCurrentIndex(VtrFlashItem(u.minFlash));
    chk12VEnable_->setChecked(u.supply12V);
    chkHDFU2Enable_->setChecked(u.hdfu2);
    chk48VEnable_->setChecked(u.supply48V);
    // Only channelCount channels are read. With 28, boxes 14, 15, 30 and 31 are left as they were.
    for (int n = 1; n <= channelCount(); ++n)
        chkChEnable_[boxOfChannel(n)]->setChecked(HasChannel(u.channelEnable, n));
    txtMonitorID_->setText(FromKeyText(u.monitorId));
    txtUserID_->setText(FromKeyText(u.userId));
    eth_.show(u.ethernet);
}

std::vector<QString> Vtr2UnitDataForm::showImage(const KeyImage& image) {
    const Vtr2UnitData u = DecodeVtr2UnitData(image);
    showModel(u);
    std::vector<QString> texts{FromKeyText(u.monitorId), FromKeyText(u.userId)};
    for (const QString& t : EthernetControls::textsOf(u.ethernet)) texts.push_back(t);
    return texts;
}

void Vtr2UnitDataForm::encodeControls(KeyImage& image) const {
    // Built from scratch rather than decoded from the image, so every field comes from a control
    // or from Vtr2UnitData's own defaults.
    Vtr2UnitData u;
    u.minFlash = static_cast<std::uint8_t>(cmbMinFlash_->currentIndex() + 6);
    u.supply12V = chk12VEnable_->isChecked();
    u.hdfu2 = chkHDFU2Enable_->isChecked();
    u.supply48V = chk48VEnable_->isChecked();
    u.channelEnable = 0;
    for (int n = 1; n <= channelCount(); ++n)
        u.channelEnable =
            WithChannel(u.channelEnable, n, chkChEnable_[boxOfChannel(n)]->isChecked());
    u.monitorId = KeyTextBytes(TrimBlanks32(ToU32(txtMonitorID_->text())));
    u.userId = KeyTextBytes(TrimBlanks32(ToU32(txtUserID_->text())));
    u.ethernet = eth_.params();
    // The encoder also receives the channel count that the box mapping used.
    EncodeVtr2UnitData(u, image, channelCount());
}

std::vector<QString> Vtr2UnitDataForm::controlTexts() const {
    std::vector<QString> texts{Trimmed(txtMonitorID_->text()), Trimmed(txtUserID_->text())};
    for (const QString& t : eth_.texts()) texts.push_back(t);
    return texts;
}

void Vtr2UnitDataForm::setDefaults() {
    showModel(DefaultVtr2UnitData());
}

bool Vtr2UnitDataForm::validateForSave() {
    // Only the Ethernet section is validated; the ID boxes are saved as typed.
    return validateEthernet();
}

// --- Rpn -----------------------------------------------------------------------------------------

namespace {

// Caption i belongs to bit i of the options word, as HasOption and modelFromControls use it.
constexpr const char* kRpnOptionCaptions[11] = {
    "1.0 Sec WDT Timing",      "WDT Clear on PU",         "Red Cable Fault Enable",
    "Recurrent Pulse Disable", "Special Funct #1 Invert", "Red Fail Timing Short",
    "Lumivex Thresholds",      "Dual Ind Timing Long",    "92 Vrms Brownout",
    "MC Coil (EE) Invert",     "Config Change Fault"};
// Captions for the four FYA boxes: the first list for the FYA and FYAC modes, the second for
// ModeH. Box i is bit i of fya.pairs in every mode.
constexpr const char* kPairsStandard[4] = {"1-9", "3-10", "5-11", "7-12"};
constexpr const char* kPairsModeH[4] = {"1-13", "3-14", "5-15", "7-16"};

}  // namespace

RpnUnitDataForm::RpnUnitDataForm(MainWindow& main)
    : UnitDataForm(main, FormNamed("frmRpnUnitData")) {
    auto* root = new QVBoxLayout(body());
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* middle = new QVBoxLayout;

    // Comm ports.
    QGroupBox* fraComm = frame(QStringLiteral("fraComm"), QStringLiteral("Comm Port Settings"));
    auto* commRow = new QHBoxLayout(fraComm);
    // Ports are indexed 1 and 2 to match Comm 1 and Comm 2; element 0 of each control array is
    // never set.
    for (int port = 1; port <= 2; ++port) {
        QGroupBox* f = Group(fraComm, QStringLiteral("fraComm%1").arg(port),
                             QStringLiteral("Comm %1").arg(port));
        auto* grid = new QGridLayout(f);
        auto* baudLabel = new QLabel(QStringLiteral("Baud Rate"), f);
        baudLabel->setObjectName(QStringLiteral("lblBaudRate%1").arg(port));
        auto* parityLabel = new QLabel(QStringLiteral("Parity"), f);
        parityLabel->setObjectName(QStringLiteral("lblParity%1").arg(port));
        cmbBaudRate_[port] = new QComboBox(f);
        cmbBaudRate_[port]->setObjectName(ArrayName(QStringLiteral("cmbBaudRate"), port));
        // The list ascends in baud, while the stored code counts the other way. The item is 3 -
        // baudCode, so code 0 is 9600 and code 3 is 1200.
        cmbBaudRate_[port]->addItems({QStringLiteral("1200"), QStringLiteral("2400"),
                                      QStringLiteral("4800"), QStringLiteral("9600")});
        cmbParity_[port] = new QComboBox(f);
        cmbParity_[port]->setObjectName(ArrayName(QStringLiteral("cmbParity"), port));
        // The item index is the Parity value in both showModel and modelFromControls.
        cmbParity_[port]->addItems(
            {QStringLiteral("None"), QStringLiteral("Even"), QStringLiteral("Odd")});
        chkDtrEnable_[port] =
            Check(f, ArrayName(QStringLiteral("chkDtrEnable"), port), QStringLiteral("DTR Enable"));
        baudLabel->setBuddy(cmbBaudRate_[port]);
        parityLabel->setBuddy(cmbParity_[port]);
        grid->addWidget(baudLabel, 0, 0);
        grid->addWidget(cmbBaudRate_[port], 0, 1);
        grid->addWidget(parityLabel, 1, 0);
        grid->addWidget(cmbParity_[port], 1, 1);
        grid->addWidget(chkDtrEnable_[port], 2, 0, 1, 2);
        commRow->addWidget(f);
        if (port == 2) {
            // The second port is kept in the key but never offered.
            f->hide();
            // Still loaded by showModel and written back by modelFromControls, so the key keeps
            // the second port's settings.
            chkDtrEnable_[port]->setEnabled(false);
        }
    }
    left->addWidget(fraComm);

    // Left empty here; applyCaptions fills it.
    cmbMinFlash_ = new QComboBox(this);
    cmbMinFlash_->setObjectName(QStringLiteral("cmbMinFlash"));
    left->addWidget(Around(this, QStringLiteral("fraMinFlash"),
                           QStringLiteral("Minimum Flash Interval"), cmbMinFlash_));

    QGroupBox* fraOptions = frame(QStringLiteral("fraOptions"), QStringLiteral("Monitor Options"));
    auto* ol = new QVBoxLayout(fraOptions);
    for (int i = 0; i < 11; ++i) {
        chkOption_[i] = Check(fraOptions, ArrayName(QStringLiteral("chkOption"), i),
                              QString::fromLatin1(kRpnOptionCaptions[i]));
        ol->addWidget(chkOption_[i]);
    }
    left->addWidget(fraOptions);
    left->addStretch();

    QGroupBox* fraFYA = frame(QStringLiteral("fraFYA"), QStringLiteral("Flashing Yellow Arrow"));
    fraFYA->setToolTip(QStringLiteral("Program Flashing Yellow Arrow Operation"));
    auto* fl = new QVBoxLayout(fraFYA);
    const char* modes[3] = {"Green Arrow Group 1,3,5,7 (FYA)",
                            "Green Arrow Group 9,10,11,12 (FYAC)",
                            "Green Arrow Group 1,3,5,7 (FYAC- ModeH)"};
    const QString compactTip = QStringLiteral(
        "Compact Mode: Protected Green Arrows are monitored on channels 9, 10, 11, 12.");
    for (int i = 0; i < 3; ++i) {
        optFYA_[i] = new QRadioButton(QString::fromLatin1(modes[i]), fraFYA);
        optFYA_[i]->setObjectName(ArrayName(QStringLiteral("optFYA"), i));
        optFYA_[i]->setToolTip(
            i == 0 ? QStringLiteral(
                         "Standard Mode: Protected Green Arrows are monitored on channels 1,3,5,7.")
                   : compactTip);
        // toggled also fires on programmatic changes, and only the button turning on reacts, so
        // the pair captions follow the mode however it is set.
        connect(optFYA_[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on) optFYA_Click();
        });
        fl->addWidget(optFYA_[i]);
    }
    auto* pairsLabel = new QLabel(QStringLiteral("FYA Channel Enables:"), fraFYA);
    pairsLabel->setObjectName(QStringLiteral("lblFYAChannels"));
    fl->addWidget(pairsLabel);
    auto* pairsRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        chkFYA_[i] = Check(fraFYA, ArrayName(QStringLiteral("chkFYA"), i),
                           QString::fromLatin1(kPairsStandard[i]));
        chkFYA_[i]->setToolTip(QStringLiteral("Enable FYA on channel pair ") +
                               QString::fromLatin1(kPairsStandard[i]));
        pairsRow->addWidget(chkFYA_[i]);
    }
    fl->addLayout(pairsRow);
    chkFRDisable_ =
        Check(fraFYA, QStringLiteral("chkFRDisable"), QStringLiteral("Flash Rate Fault Disable"));
    fl->addWidget(chkFRDisable_);
    middle->addWidget(fraFYA);

    QGroupBox* fraMonitorID = frame(QStringLiteral("fraMonitorID"), QStringLiteral("Monitor ID"));
    auto* ml = new QGridLayout(fraMonitorID);
    auto* idLabel = new QLabel(QStringLiteral("ID #"), fraMonitorID);
    idLabel->setObjectName(QStringLiteral("lblIdNumber"));
    auto* nameLabel = new QLabel(QStringLiteral("Name"), fraMonitorID);
    nameLabel->setObjectName(QStringLiteral("lblName"));
    // Digits only, eight of them.
    txtMonitorIDNum_ = identityBox(QStringLiteral("txtMonitorIDNum"), 8, TextFilter::Digits);
    // Eight digits always fit; a box widened for a stored nine-digit number must not take a
    // number the key would read back as 0.
    static_cast<FilteredLineEdit*>(txtMonitorIDNum_)->setMaxValue(kLargestIdNumber);
    txtMonitorIDNum_->setAlignment(Qt::AlignRight);
    // Wide enough for ten digits, more than the typing limit, so a longer stored number that
    // showModel admits is still visible.
    txtMonitorIDNum_->setFixedWidth(
        txtMonitorIDNum_->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    txtMonitorID_ = identityBox(QStringLiteral("txtMonitorID"), 40, TextFilter::Text);
    // Both boxes share the frame; their labels name them.
    idLabel->setBuddy(txtMonitorIDNum_);
    nameLabel->setBuddy(txtMonitorID_);
    ml->addWidget(idLabel, 0, 0);
    ml->addWidget(txtMonitorIDNum_, 0, 1, Qt::AlignLeft);
    ml->addWidget(nameLabel, 1, 0);
    ml->addWidget(txtMonitorID_, 1, 1);
    middle->addWidget(fraMonitorID);
    middle->addStretch();

    top->addLayout(left);
    top->addLayout(middle);
    eth_.build(this);
    top->addWidget(eth_.fraEthernet);
    root->addLayout(top);
    addButtons();
}

void RpnUnitDataForm::applyCaptions() {
    // Cleared and refilled, so repeated calls do not duplicate items. Item 0 is None (stored 0)
    // and items 1 to 13 are 4 to 16 seconds; item 3, 6 seconds, is preselected.
    cmbMinFlash_->clear();
    cmbMinFlash_->addItem(QStringLiteral("None"));
    for (int s = 4; s <= 16; ++s) cmbMinFlash_->addItem(QStringLiteral("%1 seconds").arg(s));
    cmbMinFlash_->setCurrentIndex(3);
    // The DTR box of the visible port is hidden for every model.
    chkDtrEnable_[1]->hide();
    const RunOptions& o = state().options;
    if (o.TargetModel == 7) {
        // Looks the widgets up by object name, so these names must match the constructor's; a name
        // not found is skipped.
        for (const char* name : {"fraComm", "fraComm1", "fraComm2", "lblBaudRate1", "lblParity1"})
            if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) w->setEnabled(false);
        cmbBaudRate_[1]->setEnabled(false);
        cmbParity_[1]->setEnabled(false);
        chkDtrEnable_[1]->setEnabled(false);
        if (o.TargetType == 20) {
            cmbMinFlash_->setEnabled(false);
            // Leaves options 2, 4 and 6 enabled: Red Cable Fault Enable, Special Funct #1 Invert
            // and Lumivex Thresholds.
            for (int i : {0, 1, 3, 5, 7, 8, 9, 10}) chkOption_[i]->setEnabled(false);
        }
    }
    fixSize();
}

std::vector<std::size_t> RpnUnitDataForm::heldOffsets() const {
    constexpr const KeyLayout& L = kRpnLayout;
    // Both ends of the comm-port and unit-options ranges are listed, with the first bytes of
    // minimum flash, FYA and the Ethernet flags.
    return {L.commPorts.first,  L.commPorts.last, L.minimumFlash.first, L.unitOptions.first,
            L.unitOptions.last, L.fyaByte.first,  L.ethernetFlags.first};
}

void RpnUnitDataForm::optFYA_Click() {
    // ModeH changes only the captions; the four boxes and their bits stay the same.
    const bool modeH = optFYA_[2]->isChecked();
    for (int i = 0; i < 4; ++i)
        chkFYA_[i]->setText(QString::fromLatin1(modeH ? kPairsModeH[i] : kPairsStandard[i]));
}

void RpnUnitDataForm::showModel(const RpnUnitData& u) {
    // Every value the list offers is read back, so a stored 11 to 16 survives a save.
    int flashItem = 3;
    if (u.minFlash == 0) flashItem = 0;
    // 0 gives item 0 (None), and 4 to 16 give value - 3 (11 gives item 8). Anything else, such as
    // 1 to 3 or 17, gives item 3, which saves back as 6.
    if (u.minFlash >= 4 && u.minFlash <= 16) flashItem = u.minFlash - 3;
    cmbMinFlash_->setCurrentIndex(flashItem);
    // Index 0 is a placeholder so the ports line up with the 1-based control arrays.
    const CommPort ports[3] = {{}, u.comm1, u.comm2};
    for (int port = 1; port <= 2; ++port) {
        // The inverse of modelFromControls: code 0 selects item 3, 9600.
        cmbBaudRate_[port]->setCurrentIndex(3 - ports[port].baudCode);
        cmbParity_[port]->setCurrentIndex(static_cast<int>(ports[port].parity));
        chkDtrEnable_[port]->setChecked(ports[port].dtr);
    }
    for (int i = 0; i < 11; ++i) chkOption_[i]->setChecked(HasOption(u, i));
    // The mode's integer value picks the button, so the RpnFyaMode order must match the button
    // order used in modelFromControls.
    optFYA_[static_cast<int>(u.fya.mode)]->setChecked(true);
    // Called directly because setChecked on a button that is already checked emits no toggled
    // signal, which would leave stale captions.
    optFYA_Click();
    for (int i = 0; i < 4; ++i) chkFYA_[i]->setChecked(((u.fya.pairs >> i) & 1) != 0);
    chkFRDisable_->setChecked(u.fya.flashRateFaultDisabled);
    const QString id = QString::number(u.monitorIdNumber);
    // A stored number longer than the box's typing limit is shown whole, not cut.
    txtMonitorIDNum_->setMaxLength(std::max<int>(8, static_cast<int>(id.size())));
    txtMonitorIDNum_->setText(id);
    txtMonitorID_->setText(FromKeyText(u.monitorName));
    eth_.show(u.ethernet);
}

std::vector<QString> RpnUnitDataForm::showImage(const KeyImage& image) {
    const RpnUnitData u = DecodeRpnUnitData(image);
    showModel(u);
    // Name before number, the same order controlTexts uses.
    std::vector<QString> texts{FromKeyText(u.monitorName), QString::number(u.monitorIdNumber)};
    for (const QString& t : EthernetControls::textsOf(u.ethernet)) texts.push_back(t);
    return texts;
}

RpnUnitData RpnUnitDataForm::modelFromControls() const {
    RpnUnitData u;
    const int flashItem = cmbMinFlash_->currentIndex();
    // Item 0, or no selection (-1), stores 0. Item k of 1 or more stores k + 3, so item 3 stores 6
    // and item 13 stores 16.
    u.minFlash = static_cast<std::uint8_t>(flashItem <= 0 ? 0 : flashItem + 3);
    CommPort* ports[3] = {nullptr, &u.comm1, &u.comm2};
    for (int port = 1; port <= 2; ++port) {
        // Item 3, 9600, stores code 0, and item 0 stores code 3.
        ports[port]->baudCode = static_cast<std::uint8_t>(3 - cmbBaudRate_[port]->currentIndex());
        ports[port]->parity = static_cast<Parity>(cmbParity_[port]->currentIndex());
        ports[port]->dtr = chkDtrEnable_[port]->isChecked();
    }
    // Built from zero, so only the 11 boxes' bits can be set.
    u.options = 0;
    for (int i = 0; i < 11; ++i)
        if (chkOption_[i]->isChecked()) u.options |= static_cast<std::uint16_t>(1u << i);
    // Tests ModeH, then FYAC; with neither checked the mode is FYA.
    u.fya.mode = optFYA_[2]->isChecked()   ? RpnFyaMode::FyacH
                 : optFYA_[1]->isChecked() ? RpnFyaMode::Fyac
                                           : RpnFyaMode::Fya;
    u.fya.pairs = 0;
    for (int i = 0; i < 4; ++i)
        if (chkFYA_[i]->isChecked()) u.fya.pairs |= static_cast<std::uint8_t>(1u << i);
    u.fya.flashRateFaultDisabled = chkFRDisable_->isChecked();
    // IdNumberValue converts the typed digits. controlTexts uses the same conversion, so its text
    // is the number as it would be stored.
    u.monitorIdNumber = IdNumberValue(ToU32(txtMonitorIDNum_->text()));
    u.monitorName = KeyTextBytes(TrimBlanks32(ToU32(txtMonitorID_->text())));
    u.ethernet = eth_.params();
    return u;
}

void RpnUnitDataForm::encodeControls(KeyImage& image) const {
    EncodeRpnUnitData(modelFromControls(), image);
}

std::vector<QString> RpnUnitDataForm::controlTexts() const {
    std::vector<QString> texts{Trimmed(txtMonitorID_->text()),
                               QString::number(IdNumberValue(ToU32(txtMonitorIDNum_->text())))};
    for (const QString& t : eth_.texts()) texts.push_back(t);
    return texts;
}

void RpnUnitDataForm::setDefaults() {
    // DefaultRpnUnitData is passed the target type and the current Flash Rate Fault Disable state,
    // so both shape the defaults shown.
    showModel(DefaultRpnUnitData(state().options.TargetType, chkFRDisable_->isChecked()));
}

bool RpnUnitDataForm::validateForSave() {
    // After Ethernet passes only the name is trimmed; the ID number box accepts digits only.
    if (!validateEthernet()) return false;
    txtMonitorID_->setText(Trimmed(txtMonitorID_->text()));
    return true;
}

}  // namespace corvane
