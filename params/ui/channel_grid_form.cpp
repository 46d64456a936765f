// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/channel_grid_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/app_state.h"
#include "params/channels.h"

namespace corvane {

namespace {

// Order matters here. Every name starting with frmVtr2 also starts with frmVtr, so Vtr2 is tested
// first. frmVtr2Clearance gives Vtr2; frmVtrClearance, and any name matching neither prefix, gives
// Vtr.
Family FamilyOfForm(const FormInfo& info) {
    if (info.name.starts_with("frmRpn")) return Family::Rpn;
    if (info.name.starts_with("frmVtr2")) return Family::Vtr2;
    return Family::Vtr;
}

// Sixteen channels to a row keeps a 32-channel set two rows high and a form narrow enough
// for a laptop screen; an 18-channel set fits on one row.
int ColumnsFor(int shown) {
    // For example, 32 shown gives 16 columns in two full rows, 28 gives rows of 16 and 12, and 18
    // gives one row of 18.
    return shown > 18 ? 16 : shown;
}

}  // namespace

// The family is taken once from the object name and never changes; downTwips and the subclasses'
// decode and encode calls read it.
ChannelGridForm::ChannelGridForm(MainWindow& main, const FormInfo& info, FormTexts texts)
    : ParameterForm(main, info, std::move(texts)), family_(FamilyOfForm(info)) {
    root_ = new QVBoxLayout(body());
    root_->setContentsMargins(9, 9, 9, 3);
    root_->setSpacing(4);
}

QLabel* ChannelGridForm::addNote(const QString& name, const QString& text) {
    auto* note = new QLabel(text, this);
    note->setObjectName(name);
    // A note belongs to the frame under it: a little more room above than below.
    if (root_->count() > 0) root_->addSpacing(6);
    root_->addWidget(note);
    return note;
}

// Makes `count` boxes named array(first + n - 1), but only the first `shown` are laid out, follow
// the mouse and join the Tab chain. With 32 shown in 16 columns, channel 17 lands at row 1, column
// 0. The returned index counts grids in the order they were added, so the first call gives 0 and
// the second gives 1.
int ChannelGridForm::addGrid(const QString& frameName, const QString& title, const QString& array,
                             int first, int count, int shown) {
    Grid g;
    g.frame = new QGroupBox(title, this);
    g.frame->setObjectName(frameName);
    g.shown = shown;
    auto* layout = new QGridLayout(g.frame);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setHorizontalSpacing(2);
    layout->setVerticalSpacing(2);
    const int columns = ColumnsFor(shown);
    for (int n = 1; n <= count; ++n) {
        auto* box = new QCheckBox(QString::number(n), g.frame);
        box->setObjectName(ArrayName(array, first + n - 1));
        g.boxes.push_back(box);
        if (n > shown) {
            box->hide();
            continue;
        }
        followMouse(box);
        layout->addWidget(box, (n - 1) / columns, (n - 1) % columns);
        tabOrder_.push_back(box);
    }
    // Spare room goes to the right of the boxes, not between them.
    layout->setColumnStretch(columns, 1);
    addFrame(g.frame);
    grids_.push_back(std::move(g));
    return static_cast<int>(grids_.size()) - 1;
}

void ChannelGridForm::addFrame(QGroupBox* frame) {
    root_->addWidget(frame);
}

void ChannelGridForm::addBoxes(const std::vector<QCheckBox*>& boxes) {
    for (QCheckBox* box : boxes) {
        followMouse(box);
        tabOrder_.push_back(box);
    }
}

// Call once, after every addGrid and addBoxes. The Tab chain is copied from tabOrder_ here, so
// boxes added later are left out of it, and the stretch keeps the frames packed at the top.
void ChannelGridForm::finish() {
    root_->addStretch();
    addButtons();
    chainTabOrder(std::vector<QWidget*>(tabOrder_.begin(), tabOrder_.end()));
}

// Only channels 1 to shown are read; bits for hidden channels stay clear whatever their boxes
// hold.
ChannelSet ChannelGridForm::gridSet(int g) const {
    const Grid& grid = grids_[static_cast<std::size_t>(g)];
    ChannelSet set = 0;
    for (int n = 1; n <= grid.shown; ++n)
        set = WithChannel(set, n, grid.boxes[static_cast<std::size_t>(n - 1)]->isChecked());
    return set;
}

// The inverse of gridSet over the shown channels; hidden boxes keep what they had.
void ChannelGridForm::showGridSet(int g, ChannelSet set) {
    const Grid& grid = grids_[static_cast<std::size_t>(g)];
    for (int n = 1; n <= grid.shown; ++n)
        grid.boxes[static_cast<std::size_t>(n - 1)]->setChecked(HasChannel(set, n));
}

void ChannelGridForm::setAllBoxes(int g, bool on) {
    for (QCheckBox* box : grids_[static_cast<std::size_t>(g)].boxes) box->setChecked(on);
}

// Reads the run options on each call, so the caption follows option changes.
QString ChannelGridForm::channelCaption(int n) const {
    const RunOptions& o = state().options;
    return QString::fromStdString(ChannelCaption(n, o.PhasePedLabels, o.TargetModel));
}

QString ChannelGridForm::channelName(int n) const {
    // Trimmed so that a padded caption such as " 5" for channel 5 counts as the bare number and
    // gives "Channel 5"; any other caption X gives "X (Channel 5)".
    const QString caption = channelCaption(n).trimmed();
    if (caption == QString::number(n)) return QStringLiteral("Channel %1").arg(n);
    return caption + QStringLiteral(" (Channel %1)").arg(n);
}

int ChannelGridForm::boxWidth(const QCheckBox* sample, const QStringList& captions) const {
    const QStyle* style = sample->style();
    int text = 0;
    for (const QString& c : captions)
        text = std::max(text, sample->fontMetrics().horizontalAdvance(c));
    // The indicator, the label gap and the widest caption's advance, plus 4 px.
    return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, sample) +
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, sample) + text + 4;
}

void ChannelGridForm::applyCaptions() {
    QStringList captions;
    for (Grid& g : grids_) {
        // The mnemonic '&' is dropped so it does not appear in the accessible name.
        const QString title = g.frame->title().remove(QLatin1Char('&'));
        for (int n = 1; n <= static_cast<int>(g.boxes.size()); ++n) {
            QCheckBox* box = g.boxes[static_cast<std::size_t>(n - 1)];
            // Hidden boxes keep their number as text and are named plain "Channel n", but that
            // text still joins the captions measured below.
            if (n <= g.shown) box->setText(channelCaption(n));
            box->setAccessibleName(
                title + QLatin1Char(' ') +
                (n <= g.shown ? channelName(n) : QStringLiteral("Channel %1").arg(n)));
            captions << box->text();
        }
    }
    if (grids_.empty()) {
        fixSize();
        return;
    }
    // A single width, from the widest caption across all grids, measured with the first box's
    // style and font; that box exists whenever a grid was made with count at least 1.
    const int width = boxWidth(grids_.front().boxes.front(), captions);
    for (Grid& g : grids_)
        for (QCheckBox* box : g.boxes) box->setFixedWidth(width);
    fixSize();
}

}  // namespace corvane
