// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "params/current_sense.h"
#include "params/ui/parameter_form.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;

namespace corvane {

// A threshold box: the digit filter, and a signal when the keyboard focus moves from it to
// another control (not when the whole window loses the focus, nor while a message shows).
class ThresholdBox : public FilteredLineEdit {
    Q_OBJECT
  public:
    ThresholdBox(int typedLength, QWidget* parent);

  signals:
    void left();

  protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// Vtr current sense: 28 channel frames with an enable, four full-scale buttons and a
// threshold in percent of full scale.
class VtrCurrentSenseForm : public ParameterForm {
    Q_OBJECT
  public:
    explicit VtrCurrentSenseForm(MainWindow& main);
    ~VtrCurrentSenseForm() override;

  protected:
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    void setDefaults() override;
    bool validateForSave() override;
    void applyCaptions() override;

  private:
    static constexpr int kChannels = 28;
    // The check on leaving a threshold box; false when its value cannot be saved.
    bool checkThreshold(int index);
    // Channels 25-28 take entries only while enabled.
    void followEnable(int index);

    std::array<QGroupBox*, kChannels> frames_{};
    std::array<QCheckBox*, kChannels> enable_{};
    std::array<QRadioButton*, 4 * kChannels> fullScale_{};
    std::array<ThresholdBox*, kChannels> threshold_{};
    // Each threshold as read and as its box showed it: a box still showing it encodes the
    // byte read, so a stored value above the cap (96..99) does not count as an edit.
    std::array<std::uint8_t, kChannels> readThreshold_{};
    std::array<QString, kChannels> shownThreshold_{};
    bool checking_ = false;
};

// Vtr2 current sense: 32 channel frames in 16 slots and two output groups, each channel
// with three no-load enables and three thresholds in milliamps, and the common controls.
class Vtr2CurrentSenseForm : public ParameterForm {
    Q_OBJECT
  public:
    explicit Vtr2CurrentSenseForm(MainWindow& main);
    ~Vtr2CurrentSenseForm() override;

  protected:
    std::vector<QString> showImage(const KeyImage& image) override;
    void encodeControls(KeyImage& image) const override;
    void setDefaults() override;
    bool validateForSave() override;
    void applyCaptions() override;

  private:
    static constexpr int kChannels = 32;
    // The check on leaving a threshold box: 2200 at most, then onto the milliamp grid.
    void checkThreshold(ThresholdBox* box);
    void showModel(const Vtr2CurrentSense& model);
    Vtr2CurrentSense model() const;
    void setAllEnables(int channels, bool on);

    std::array<QGroupBox*, kChannels> frames_{};
    // [colour][n - 1], colour 0 red, 1 yellow, 2 green.
    std::array<std::array<QCheckBox*, kChannels>, 3> enable_{};
    std::array<std::array<ThresholdBox*, kChannels>, 3> threshold_{};
    ThresholdBox* outThresh_ = nullptr;
    bool checking_ = false;
};

}  // namespace corvane
