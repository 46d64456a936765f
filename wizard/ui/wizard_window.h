// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <array>

#include "app/targets.h"
#include "keyimage/key_image.h"
#include "wizard/wizard_rules.h"

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QStackedWidget;

namespace corvane {

class AppState;
class FyaPairEditor;
class MainWindow;

// frmWizard: the setup wizard. Eight pages, one shown at a time, with Help, Cancel, Back,
// Next and Finish below them. It works on the main window's key image: the arrow answers are
// written into the image as their page is left; Finish derives the whole image from that with
// CreateBuffer and keeps it as the wizard's result, which the caller makes the image under edit.
class WizardWindow : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kChannelBoxes = 32;
    enum Nav { Help = 0, Cancel = 1, Back = 2, Next = 3, Finish = 4 };

    explicit WizardWindow(MainWindow& main);

    int currentStep() const { return step_; }
    const WizardAnswers& answers() const { return answers_; }
    // The image Finish derived; meaningful once the wizard was accepted.
    const KeyImage& builtImage() const { return built_; }
    // Page title followed by " - Corvane Setup Wizard".
    static QString CaptionFor(int step);
    // The help topic of a page (0 to 7): "frmWizard-page1" to "frmWizard-page8".
    static QString WizardPageTopic(int step);

    // Fill a page when it is shown and collect its answers when it is left. nDirection is 1
    // for Back, 2 for Next; when the wizard opens, 0 (introduction) or 2 (introduction skipped).
    void OpenStep(int nStep, int nDirection);
    void CloseStep(int nStep, int nDirection);

    void cmdNav_Click(int index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* buildIntroduction();
    QWidget* buildDisclaimer();
    QWidget* buildUnitConfiguration();
    QWidget* buildFyaPairs();
    QWidget* buildChannelPage(int step, int textTag, int titleTag, const QString& array,
                              const QString& role);
    void buildButtons(QBoxLayout* row);

    void moveTo(int direction);
    void showStep(int step);
    void chooseAssembly(int option);
    void updateFyaCaptions();
    void placeFyaFrame();
    void revealFyaControl(QWidget* control);
    void finish();
    void followMouse(QAbstractButton* box);
    // The boxes of page 4, 5 or 6.
    std::array<QCheckBox*, kChannelBoxes>& boxesOf(int step);
    ChannelSet checkedChannels(int step);
    QString label(int channel) const;

    MainWindow& main_;
    AppState& state_;
    Family family_;
    int step_ = 0;
    bool finishEnabled_ = false;
    WizardAnswers answers_;
    KeyImage built_{};

    QStackedWidget* pages_ = nullptr;
    std::array<QWidget*, kWizardPages> step_widgets_{};
    std::array<QPushButton*, 5> cmdNav_{};
    QCheckBox* chkSkipIntro_ = nullptr;
    // Page 2.
    std::array<QRadioButton*, kAssemblyOptions> optAssembly_{};
    std::array<QLabel*, kAssemblyOptions * 4> lblAssembly_{};
    std::array<QRadioButton*, 3> optFYA_{};
    std::array<QCheckBox*, 4> chkFYA_{};
    std::array<QCheckBox*, kChannelBoxes> chkChEnable_{};
    // Page 3.
    QWidget* fyaClip_ = nullptr;
    FyaPairEditor* fyaFrame_ = nullptr;  // fraFYAPairs, moved inside fyaClip_
    QScrollBar* HSfya_ = nullptr;
    // Pages 4 to 6.
    std::array<QCheckBox*, kChannelBoxes> chkUnused_{};
    std::array<QCheckBox*, kChannelBoxes> chkPed_{};
    std::array<QCheckBox*, kChannelBoxes> chkTurn_{};
    std::array<QRadioButton*, 2> optDontWalk_{};
    // Page 7.
    QCheckBox* chkSaveDefault_ = nullptr;
};

}  // namespace corvane
