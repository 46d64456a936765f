// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "params/ui/channel_grid_form.h"

namespace corvane {

// Each class is the window of one category in every family that has it; the form's object
// name (`frmVtrClearance`, `frmRpnClearance`) picks the family's offsets, channels and
// captions.

// Lack of signal (Vtr, Vtr2): the enable set and the four dark channel maps.
class LackOfSignalForm : public ChannelGridForm {
    Q_OBJECT
  public:
    LackOfSignalForm(MainWindow& main, const FormInfo& info);

  protected:
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    void setDefaults() override;
};

// Multiple input (Vtr, Vtr2) and dual indication (Rpn): green-yellow, yellow-red and
// green-red sets.
class MultipleInputForm : public ChannelGridForm {
    Q_OBJECT
  public:
    MultipleInputForm(MainWindow& main, const FormInfo& info);

  protected:
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    void setDefaults() override;
};

// Clearance (all families): minimum yellow change and minimum yellow plus red.
class ClearanceForm : public ChannelGridForm {
    Q_OBJECT
  public:
    ClearanceForm(MainWindow& main, const FormInfo& info);

  protected:
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    void setDefaults() override;
};

// Yellow disable (all families): 28 boxes for Vtr, 32 for Vtr2, 18 of 32 shown for Rpn.
class YellowDisableForm : public ChannelGridForm {
    Q_OBJECT
  public:
    YellowDisableForm(MainWindow& main, const FormInfo& info);

  protected:
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    void setDefaults() override;
};

// Red fail (Rpn): channels 1 to 18 of 32 boxes.
class RedFailForm : public ChannelGridForm {
    Q_OBJECT
  public:
    RedFailForm(MainWindow& main, const FormInfo& info);

  protected:
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    void setDefaults() override;
};

// Field check (Vtr, Vtr2): a frame per channel with its red, yellow and green input.
class FieldCheckForm : public ChannelGridForm {
    Q_OBJECT
  public:
    FieldCheckForm(MainWindow& main, const FormInfo& info);

  protected:
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    void setDefaults() override;
    void applyCaptions() override;

  private:
    // chkIEnable(3(n - 1) + colour), colour 0 red, 1 yellow, 2 green.
    QCheckBox* input(int n, int colour) const {
        return chkIEnable_[static_cast<std::size_t>(3 * (n - 1) + colour)];
    }
    ChannelSet inputSet(int colour) const;
    void showInputSet(int colour, ChannelSet set);

    std::array<QGroupBox*, 32> frmCh_{};
    std::array<QCheckBox*, 96> chkIEnable_{};
};

}  // namespace corvane
