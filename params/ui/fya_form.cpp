// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/fya_form.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/message.h"
#include "app/ui/app_state.h"
#include "app/version.h"
#include "params/fya.h"
#include "params/ui/fya_pair_editor.h"

namespace corvane {

namespace {

const QString kCaption = QStringLiteral("Flashing Yellow Arrow (FYA)");
const QString kModified = QStringLiteral("Flashing Yellow Arrow parameters have been modified.");
const QString kQuestion = QStringLiteral("Close Flashing Yellow Arrow Parameter form?");

}  // namespace

FyaForm::FyaForm(MainWindow& main, const FormInfo& info)
    : ParameterForm(main, info, FormTexts{kCaption, kModified, kQuestion}),
      family_(info.name.starts_with("frmVtr2") ? Family::Vtr2 : Family::Vtr),
      pairs_(FyaPairCount(family_)) {
    auto* root = new QVBoxLayout(body());
    root->setContentsMargins(9, 9, 9, 0);
    FyaPairEditor::Options options;
    options.pairs = pairs_;
    // Two rows of pairs: 3 columns for the Vtr's 6, 4 for the Vtr2's 8.
    options.columns = pairs_ / 2;
    // Only the Vtr2 greys the opposing through channel while yellow trap detection is off.
    options.opposingFollowsTrap = family_ == Family::Vtr2;
    editor_ = new FyaPairEditor(options, this);
    root->addWidget(editor_);
    if (family_ == Family::Vtr2) {
        auto* note = new QLabel(QStringLiteral("NOTE: FYA Pairs #7 and #8 are only supported by "
                                               "the VTRip3316 with firmware version xx20 or "
                                               "higher."),
                                this);
        note->setObjectName(QStringLiteral("lblFYA_MFG"));
        root->addWidget(note);
    }
    root->addStretch();
    addButtons();
    chainTabOrder(editor_->tabOrder());
}

void FyaForm::applyCaptions() {
    const RunOptions& o = state().options;
    editor_->fillChannelLists(o.PhasePedLabels, o.TargetModel);
    fixSize();
}

std::vector<std::size_t> FyaForm::heldOffsets() const {
    // All OLP bytes, then all protected bytes, then all opposing bytes, each in pair order.
    std::vector<std::size_t> offsets;
    for (int field = 0; field < 3; ++field) {
        for (int k = 1; k <= pairs_; ++k) {
            const FyaOffsets o = FyaPairOffsets(family_, k);
            offsets.push_back(field == 0 ? o.olp : field == 1 ? o.protectedChannel : o.opposing);
        }
    }
    return offsets;
}

void FyaForm::show(const KeyImage& image) {
    editor_->showPairs(DecodeFya(image, family_), pairs_);
}

std::vector<QString> FyaForm::showImage(const KeyImage& image) {
    if (family_ == Family::Vtr2 && !state().AppBufferValid()) {
        // The pairs 7 and 8 of a key whose application-specific area this program does not
        // know may mean something else: say so every time, then show the bytes as they are.
        showMessage({"Datakey Application Specific Buffer Error",
                     "The Application Specific Buffer contents read from the Datakey is not "
                     "consistent with this version of the Corvane program (v" +
                         std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
                         ").\r\n\r\nThe resulting data shown in the FYA Parameter Form may not "
                         "be correct.",
                     MessageIcon::Critical});
    }
    show(image);
    return {};
}

void FyaForm::encodeControls(KeyImage& image) const {
    FyaAssignments model;
    model.pairCount = pairs_;
    editor_->readPairs(model, pairs_);
    EncodeFya(model, family_, image);
}

void FyaForm::setDefaults() {
    show(state().DefaultBuffer());
}

}  // namespace corvane
