// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "params/ui/parameter_form.h"

namespace corvane {

class FyaPairEditor;

// The flashing-yellow-arrow pairs of the Vtr (6) and Vtr2 (8) families: per pair the OLP
// channel with its enable and flash-rate option, the protected channel with red-yellow enable
// and the opposing through channel with yellow trap detect.
class FyaForm : public ParameterForm {
    Q_OBJECT
  public:
    FyaForm(MainWindow& main, const FormInfo& info);

  protected:
    std::vector<std::size_t> heldOffsets() const override;
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    void setDefaults() override;
    void applyCaptions() override;

  private:
    void show(const KeyImage& image);

    Family family_;
    int pairs_;
    FyaPairEditor* editor_ = nullptr;
};

}  // namespace corvane
