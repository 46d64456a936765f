// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "params/ui/parameter_form.h"
#include "params/unit_data.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QHBoxLayout;
class QVBoxLayout;

namespace corvane {

// The Ethernet section the three unit-data forms share.
struct EthernetControls {
    QGroupBox* fraEthernet = nullptr;
    QCheckBox* chkEthernetLoadEnable = nullptr;
    QCheckBox* chkDHCPclient = nullptr;
    QCheckBox* chkDHCPserver = nullptr;
    QLineEdit* txtIP = nullptr;
    QLineEdit* txtSubnet = nullptr;
    QLineEdit* txtGateway = nullptr;
    QLineEdit* txtHostName = nullptr;

    void build(QWidget* form);
    void show(const EthernetParams& e);
    EthernetParams params() const;
    // Held texts: IP address, subnet mask, gateway, host name.
    std::vector<QString> texts() const;
    static std::vector<QString> textsOf(const EthernetParams& e);
};

// What the three unit-data forms have in common: held texts beside the bytes, the address and
// host-name checks before saving, the Ethernet section and the identification boxes.
class UnitDataForm : public ParameterForm {
    Q_OBJECT
  public:
    UnitDataForm(MainWindow& main, const FormInfo& info);

  protected:
    // The address and host-name checks, with their messages and focus; none while the
    // Ethernet section is hidden.
    bool validateEthernet();
    bool ethernetShown() const;
    std::vector<ByteRange> hiddenRanges() const override;
    QGroupBox* frame(const QString& name, const QString& title);
    QLineEdit* identityBox(const QString& name, int maxLength, TextFilter filter);
    // The Vtr and Vtr2 forms end alike: monitor and user ID under the left column, the
    // Ethernet section on the right, the buttons below.
    void finishVtrLayout(QVBoxLayout* root, QHBoxLayout* top, QVBoxLayout* left,
                         QLineEdit*& txtMonitorID, QLineEdit*& txtUserID);

    EthernetControls eth_;
    QComboBox* cmbMinFlash_ = nullptr;
};

class VtrUnitDataForm : public UnitDataForm {
    Q_OBJECT
  public:
    explicit VtrUnitDataForm(MainWindow& main);
    // The four positions as the option buttons select them.
    bool CheckAMUEnable() const;

  protected:
    std::vector<std::size_t> heldOffsets() const override;
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    std::vector<QString> controlTexts() const override;
    void setDefaults() override;
    bool validateForSave() override;
    void applyCaptions() override;

  private:
    void showModel(const VtrUnitData& u, bool report);
    void optAMU1_Click();
    void optAMU3_Click();

    QCheckBox* chk12VEnable_ = nullptr;
    std::array<QGroupBox*, 4> frmAMUConfig_{};
    std::array<std::vector<QRadioButton*>, 4> optAMU_;
    QLineEdit* txtMonitorID_ = nullptr;
    QLineEdit* txtUserID_ = nullptr;
};

class Vtr2UnitDataForm : public UnitDataForm {
    Q_OBJECT
  public:
    explicit Vtr2UnitDataForm(MainWindow& main);

  protected:
    std::vector<std::size_t> heldOffsets() const override;
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    std::vector<QString> controlTexts() const override;
    void setDefaults() override;
    bool validateForSave() override;
    void applyCaptions() override;

  private:
    void showModel(const Vtr2UnitData& u);
    // The box of channel n under the form's channel count.
    int boxOfChannel(int n) const;
    int channelCount() const;

    std::array<QGroupBox*, 16> fraSlot_{};
    std::array<QCheckBox*, 32> chkChEnable_{};
    QGroupBox* groups_[2] = {};
    QCheckBox* chk12VEnable_ = nullptr;
    QCheckBox* chkHDFU2Enable_ = nullptr;
    QCheckBox* chk48VEnable_ = nullptr;
    QLineEdit* txtMonitorID_ = nullptr;
    QLineEdit* txtUserID_ = nullptr;
};

class RpnUnitDataForm : public UnitDataForm {
    Q_OBJECT
  public:
    explicit RpnUnitDataForm(MainWindow& main);
    int downTwips() const override { return 400; }

  protected:
    std::vector<std::size_t> heldOffsets() const override;
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    std::vector<QString> controlTexts() const override;
    void setDefaults() override;
    bool validateForSave() override;
    void applyCaptions() override;

  private:
    void showModel(const RpnUnitData& u);
    void optFYA_Click();
    RpnUnitData modelFromControls() const;

    // Index 1 and 2 are the two ports (index 0 unused, as the boxes are named).
    std::array<QComboBox*, 3> cmbBaudRate_{};
    std::array<QComboBox*, 3> cmbParity_{};
    std::array<QCheckBox*, 3> chkDtrEnable_{};
    std::array<QCheckBox*, 11> chkOption_{};
    std::array<QRadioButton*, 3> optFYA_{};
    std::array<QCheckBox*, 4> chkFYA_{};
    QCheckBox* chkFRDisable_ = nullptr;
    QLineEdit* txtMonitorIDNum_ = nullptr;
    QLineEdit* txtMonitorID_ = nullptr;
};

}  // namespace corvane
