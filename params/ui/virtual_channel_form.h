// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "params/ui/parameter_form.h"

class QComboBox;

namespace corvane {

// Channels 29 to 32 of the Vtr and Vtr2 families: for each of their red, yellow and green
// inputs, the physical channel (1 to 28) and colour input it is taken from. Row k =
// 3 (v - 29) + c holds `cmbSource`(k) and `cmbColor`(k).
class VirtualChannelForm : public ParameterForm {
    Q_OBJECT
  public:
    VirtualChannelForm(MainWindow& main, const FormInfo& info);

  protected:
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    void setDefaults() override;
    void applyCaptions() override;

  private:
    static constexpr int kRows = 12;
    // A row whose source is None greys its colour list and shows the row's own colour.
    void showNone(int row);

    Family family_;
    std::array<QComboBox*, kRows> source_{};
    std::array<QComboBox*, kRows> colour_{};
};

}  // namespace corvane
