// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/permissive_form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "app/ui/app_state.h"
#include "params/channels.h"
#include "params/permissives.h"

namespace corvane {

namespace {

const QString kModified = QStringLiteral("Permissive Channel parameters have been modified.");
const QString kQuestion = QStringLiteral("Close Permissive Channel Parameter form?");

// Every box as wide as the widest caption it can get, so that the partner columns line up
// from row to row: the indicator, its gap and the caption, with no further padding, which
// keeps the full matrix inside a laptop screen's width.
int BoxWidth(QWidget* form, bool phaseLabels) {
    QCheckBox probe(form);
    const QStyle* style = probe.style();
    return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &probe) +
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &probe) +
           probe.fontMetrics().horizontalAdvance(phaseLabels ? QStringLiteral("ph8")
                                                             : QStringLiteral("88")) +
           4;
}

}  // namespace

PermissiveForm::PermissiveForm(MainWindow& main, const FormInfo& info, const QString& caption,
                               int firstRow, int lastRow)
    : ParameterForm(main, info, FormTexts{caption, kModified, kQuestion}),
      family_(info.name.starts_with("frmRpn")    ? Family::Rpn
              : info.name.starts_with("frmVtr2") ? Family::Vtr2
                                                 : Family::Vtr),
      firstRow_(firstRow),
      lastRow_(lastRow) {
    boxes_.assign(family_ == Family::Rpn ? 17 * 18 : 496, nullptr);
    rowFrames_.assign(static_cast<std::size_t>(channels()), nullptr);

    auto* root = new QVBoxLayout(body());
    root->setSpacing(2);
    root->setContentsMargins(6, 6, 6, 0);
    auto* note =
        new QLabel(QStringLiteral("A check mark programs a PERMISSIVE channel pair:"), this);
    note->setObjectName(QStringLiteral("lblNote"));
    root->addWidget(note);

    const int n = channels();
    if (lastRow == n - 1) {
        // Rows that end the triangle share a line with a row from the range's other end
        // (the last row with the first, and so on): the short and the long row together are
        // no wider than the longest, so the matrix stays about half as tall. The long rows end
        // at the right edge, keeping each partner channel of them in one column.
        for (int lo = firstRow, hi = lastRow; lo <= hi; ++lo, --hi) {
            auto* line = new QHBoxLayout;
            if (hi != lo) line->addWidget(buildRow(hi));
            line->addStretch();
            line->addWidget(buildRow(lo));
            root->addLayout(line);
        }
    } else {
        for (int a = firstRow; a <= lastRow; ++a) {
            auto* line = new QHBoxLayout;
            line->addStretch();
            line->addWidget(buildRow(a));
            root->addLayout(line);
        }
    }
    root->addStretch();
    addButtons();
    // Tab goes through the pairs in channel order whatever line a row sits on.
    chainTabOrder(std::vector<QWidget*>(boxes_.begin(), boxes_.end()));
}

int PermissiveForm::indexOf(int a, int b) const {
    if (family_ == Family::Rpn) return (a - 1) * 18 + (b - 1);
    return PermissivePairIndex(a, b);
}

QGroupBox* PermissiveForm::buildRow(int a) {
    auto* frame = new QGroupBox(QStringLiteral("Channel %1").arg(a), this);
    frame->setObjectName(ArrayName(QStringLiteral("frmPermCh"), a - 1));
    rowFrames_[a - 1] = frame;
    // Exactly as wide as its boxes (or its title): spare room goes to the line's stretch.
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* l = new QHBoxLayout(frame);
    l->setContentsMargins(4, 2, 4, 2);
    l->setSpacing(0);
    l->addStretch();
    const int width = BoxWidth(this, state().options.PhasePedLabels && family_ == Family::Vtr2);
    // Rpn rows also hold the boxes of the diagonal and below, hidden.
    const int firstPartner = family_ == Family::Rpn ? 1 : a + 1;
    for (int b = firstPartner; b <= channels(); ++b) {
        auto* box = new QCheckBox(QString::number(b), frame);
        const int index = indexOf(a, b);
        box->setObjectName(ArrayName(QStringLiteral("chkCh"), index));
        box->setFixedWidth(width);
        followMouse(box);
        l->addWidget(box);
        if (b <= a) box->hide();
        boxes_[static_cast<std::size_t>(index)] = box;
    }
    return frame;
}

QCheckBox* PermissiveForm::box(int index) const {
    if (index < 0 || index >= static_cast<int>(boxes_.size())) return nullptr;
    return boxes_[static_cast<std::size_t>(index)];
}

void PermissiveForm::applyCaptions() {
    const RunOptions& o = state().options;
    // Labels caption the first rows and partners of the Vtr matrix and of the Vtr2 rows 1-16.
    int labelled = 0;
    if (o.PhasePedLabels && family_ == Family::Vtr) labelled = 12;
    if (o.PhasePedLabels && family_ == Family::Vtr2 && firstRow_ == 1) labelled = 14;
    auto label = [&](int n) {
        return QString::fromStdString(ChannelLabel(n, true, o.TargetModel)).trimmed();
    };
    for (int a = firstRow_; a <= lastRow_ && a <= labelled; ++a) {
        rowFrames_[a - 1]->setTitle(label(a) + QStringLiteral(" (Channel %1)").arg(a));
        for (int b = a + 1; b <= labelled; ++b) box(indexOf(a, b))->setText(label(b));
    }
    fixSize();
}

void PermissiveForm::CheckMatrix() const {
    if (family_ != Family::Rpn) return;
    KeyImage image = state().KeyBuffer();
    corvane::CheckMatrix(image);
    if (image != state().KeyBuffer()) state().setKeyBuffer(image);
}

void PermissiveForm::beforeCalc() const {
    CheckMatrix();
}

std::vector<QString> PermissiveForm::showImage(const KeyImage& image) {
    const Permissives m = DecodePermissives(image, family_);
    for (int a = firstRow_; a <= lastRow_; ++a) {
        const int firstPartner = family_ == Family::Rpn ? 1 : a + 1;
        for (int b = firstPartner; b <= channels(); ++b)
            box(indexOf(a, b))->setChecked(HasChannel(m.partners[a], b));
    }
    return {};
}

void PermissiveForm::encodeControls(KeyImage& image) const {
    Permissives m = DefaultPermissives(family_);
    for (int a = firstRow_; a <= lastRow_; ++a) {
        const int firstPartner = family_ == Family::Rpn ? 1 : a + 1;
        for (int b = firstPartner; b <= channels(); ++b)
            m.partners[a] = WithChannel(m.partners[a], b, box(indexOf(a, b))->isChecked());
    }
    if (family_ == Family::Rpn) {
        EncodePermissives(m, family_, image);
    } else {
        EncodePermissiveRows(m, firstRow_, lastRow_, image);
    }
}

void PermissiveForm::setDefaults() {
    for (QCheckBox* b : boxes_)
        if (b) b->setChecked(false);
}

}  // namespace corvane
