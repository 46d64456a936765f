// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "params/ui/parameter_form.h"

class QCheckBox;

namespace corvane {

// The Vtr2 special function value (offset 503): one box per bit, `chkSpecialFunction`(i) for
// bit i, in the untitled frame `frmSF`.
class SpecialFunctionsForm : public ParameterForm {
    Q_OBJECT
  public:
    SpecialFunctionsForm(MainWindow& main, const FormInfo& info);
    int downTwips() const override { return 400; }

  protected:
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    void setDefaults() override;

  private:
    std::array<QCheckBox*, 8> boxes_{};
};

}  // namespace corvane
