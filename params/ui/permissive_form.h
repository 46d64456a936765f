// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "app/targets.h"
#include "params/ui/parameter_form.h"

class QCheckBox;
class QGroupBox;

namespace corvane {

// The permissive matrix of one family, or one half of the Vtr2 matrix: a frame per row
// channel (`frmPermCh`) holding a box per higher partner (`chkCh`). The Vtr and Vtr2 boxes are
// numbered by pair index, the Rpn boxes by row and partner (18 per row, the diagonal and below
// hidden).
class PermissiveForm : public ParameterForm {
    Q_OBJECT
  public:
    // rows firstRow to lastRow of the family's matrix.
    PermissiveForm(MainWindow& main, const FormInfo& info, const QString& caption, int firstRow,
                   int lastRow);
    int downTwips() const override { return family_ == Family::Rpn ? 400 : 300; }

    // Rpn: clears, in the key image, the bits that cannot stand for a pair, with a new check
    // value; the image's modified and checked flags stay as they are.
    void CheckMatrix() const;

    QCheckBox* box(int index) const;

  protected:
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    void setDefaults() override;
    void applyCaptions() override;
    void beforeCalc() const override;

  private:
    // Box index of partner b in row a.
    int indexOf(int a, int b) const;
    // Highest channel of the family's matrix.
    int channels() const { return family_ == Family::Rpn ? 18 : 32; }
    QGroupBox* buildRow(int a);

    Family family_;
    int firstRow_;
    int lastRow_;
    std::vector<QCheckBox*> boxes_;      // by box index; nullptr where the form has none
    std::vector<QGroupBox*> rowFrames_;  // by row channel - 1
};

}  // namespace corvane
