// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <vector>

#include "params/fya.h"

class QCheckBox;
class QComboBox;
class QGroupBox;

namespace corvane {

// The flashing-yellow-arrow pairs as the user edits them: per pair "FYA #k" a frame with the
// OLP channel and its enable and flash-rate options, the protected channel with red-yellow
// enable and the opposing through channel with yellow trap detect. The parameter form and the
// setup wizard both edit the pairs through it; they differ only in the options below.
class FyaPairEditor : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        int pairs = 6;    // frames "FYA #1" to "FYA #pairs"
        int columns = 3;  // pair frames side by side; further pairs go to the next row
        // Each channel list above its option box in a column with its contents at the top
        // (narrow pairs, as on a page that scrolls them sideways), rather than beside it.
        bool listsAboveBoxes = false;
        // The opposing-thru list is enabled exactly while its Yellow Trap Detect box is
        // ticked, by the user or by showPairs(); otherwise it is always enabled.
        bool opposingFollowsTrap = false;
    };

    // The controls of one pair. The frames of the three channels are reachable for a window
    // that names them in its own way.
    struct Pair {
        QGroupBox* frame = nullptr;
        QCheckBox* enable = nullptr;
        QGroupBox* olpFrame = nullptr;
        QComboBox* olp = nullptr;
        QCheckBox* flashRate = nullptr;
        QGroupBox* protectedFrame = nullptr;
        QComboBox* protectedChannel = nullptr;
        QCheckBox* redYellow = nullptr;
        QGroupBox* opposingFrame = nullptr;
        QComboBox* opposing = nullptr;
        QCheckBox* trap = nullptr;
    };

    FyaPairEditor(const Options& options, QWidget* parent);

    int pairCount() const { return static_cast<int>(pairs_.size()); }
    // index 0 is pair #1.
    const Pair& pair(int index) const { return pairs_[static_cast<std::size_t>(index)]; }
    // Every control, pair by pair, in the order Tab visits them.
    std::vector<QWidget*> tabOrder() const;

    // Fills the lists with "CH " and the channel names (the protected and opposing lists after
    // "None"); a list keeps its position.
    void fillChannelLists(bool phasePedLabels, int targetModel);
    // Shows pairs #1 to #count; a protected or opposing channel above 32 shows as None.
    void showPairs(const FyaAssignments& assignments, int count);
    // Puts pairs #1 to #count as the controls show them, a greyed list too, into assignments.
    void readPairs(FyaAssignments& assignments, int count) const;

  private:
    std::vector<Pair> pairs_;
};

}  // namespace corvane
