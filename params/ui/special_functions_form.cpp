// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/special_functions_form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "params/special_functions.h"

namespace corvane {

namespace {

const QString kCaption = QStringLiteral("Special Functions (Application Specific)");
const QString kModified = QStringLiteral("Special Function parameters have been modified.");
const QString kQuestion = QStringLiteral("Close Special Functions Parameter form?");

}  // namespace

SpecialFunctionsForm::SpecialFunctionsForm(MainWindow& main, const FormInfo& info)
    : ParameterForm(main, info, FormTexts{kCaption, kModified, kQuestion}) {
    auto* root = new QVBoxLayout(body());
    root->setContentsMargins(9, 9, 9, 0);
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("frmSF"));
    auto* column = new QVBoxLayout(frame);
    // Eight boxes, one per bit of the one-byte value. Box 0 is the only named function; boxes 1 to
    // 7 are bits 1 to 7.
    for (int i = 0; i < 8; ++i) {
        auto* box = new QCheckBox(
            i == 0 ? QStringLiteral("SF#1 Baud Rate = 153.6Kbps") : QStringLiteral("Reserved"),
            frame);
        box->setObjectName(ArrayName(QStringLiteral("chkSpecialFunction"), i));
        // Seven boxes share the caption "Reserved": a screen reader tells them by their bit.
        if (i > 0) box->setAccessibleName(QStringLiteral("Reserved bit %1").arg(i));
        // A click leaves the focus on the box clicked, as it does with the keyboard.
        box->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(box);
        // Kept by bit index, so showImage, encodeControls and setDefaults map box i to bit i
        // directly.
        boxes_[i] = box;
    }
    root->addWidget(frame);
    root->addStretch();
    addButtons();
    // Tab order follows bit order, starting with box 0.
    chainTabOrder(std::vector<QWidget*>(boxes_.begin(), boxes_.end()));
    fixSize();
}

std::vector<QString> SpecialFunctionsForm::showImage(const KeyImage& image) {
    const SpecialFunctions sf = DecodeSpecialFunctions(image);
    // Bit i of the value checks box i; for example, 0x05 checks boxes 0 and 2 and clears the rest.
    for (int i = 0; i < 8; ++i) boxes_[i]->setChecked((sf.value >> i) & 1);
    return {};
}

void SpecialFunctionsForm::encodeControls(KeyImage& image) const {
    // ORs the bit of each checked box into sf.value; checking boxes 0 and 3 adds 1 and 8. Bits of
    // unchecked boxes keep whatever SpecialFunctions holds by default.
    SpecialFunctions sf;
    for (int i = 0; i < 8; ++i)
        if (boxes_[i]->isChecked()) sf.value = static_cast<std::uint8_t>(sf.value | (1 << i));
    EncodeSpecialFunctions(sf, image);
}

void SpecialFunctionsForm::setDefaults() {
    const SpecialFunctions sf = DefaultSpecialFunctions();
    // Uses the same bit-to-box mapping as showImage, on the default value.
    for (int i = 0; i < 8; ++i) boxes_[i]->setChecked((sf.value >> i) & 1);
}

}  // namespace corvane
