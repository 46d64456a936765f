// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "app/targets.h"
#include "params/channel_set.h"
#include "params/ui/parameter_form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QVBoxLayout;

namespace corvane {

// What the per-channel check-box forms share (lack of signal, multiple input, clearance,
// yellow disable, field check, red fail): notes and frames stacked top to bottom, a grid of
// channel boxes per channel set, captions from the target's channel labels, one column width
// for every box of the form so that a channel keeps its column from frame to frame, the mouse
// leading the focus, Tab in channel order and a name for every box that says which set and
// channel it is.
class ChannelGridForm : public ParameterForm {
    Q_OBJECT
  public:
    ChannelGridForm(MainWindow& main, const FormInfo& info, FormTexts texts);
    int downTwips() const override { return family_ == Family::Rpn ? 400 : 300; }
    Family family() const { return family_; }

  protected:
    // One frame of channel boxes: element `first` + n - 1 of `array` is channel n. Channels
    // above `shown` have their boxes made but hidden; nothing reads or sets them.
    struct Grid {
        QGroupBox* frame = nullptr;
        std::vector<QCheckBox*> boxes;  // by channel - 1
        int shown = 0;
    };

    QLabel* addNote(const QString& name, const QString& text);
    int addGrid(const QString& frameName, const QString& title, const QString& array, int first,
                int count, int shown);
    // A frame of its own making, placed like a grid's.
    void addFrame(QGroupBox* frame);
    // Boxes that are not in a grid (the field check's), in Tab order.
    void addBoxes(const std::vector<QCheckBox*>& boxes);
    // After every frame: the button row and the Tab chain.
    void finish();

    const Grid& grid(int g) const { return grids_[static_cast<std::size_t>(g)]; }
    ChannelSet gridSet(int g) const;
    void showGridSet(int g, ChannelSet set);
    // Ticks or clears every box of a grid, hidden ones included.
    void setAllBoxes(int g, bool on);

    // The caption of channel n in this form, and how a screen reader names that channel.
    QString channelCaption(int n) const;
    QString channelName(int n) const;
    // Width of a box like `sample` whose caption is one of `captions`: indicator, gap, text.
    int boxWidth(const QCheckBox* sample, const QStringList& captions) const;

    // Grid captions from the channel labels, box names and widths, then the size.
    void applyCaptions() override;

  private:
    Family family_;
    QVBoxLayout* root_ = nullptr;
    std::vector<Grid> grids_;
    std::vector<QCheckBox*> tabOrder_;
};

}  // namespace corvane
