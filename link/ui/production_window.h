// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "app/ui/window_contract.h"
#include "keyimage/key_image.h"

class QLabel;
class QPushButton;
class QSoundEffect;
class QTimer;

namespace corvane {

class KeyLink;

// One lamp of the Status frame: a circle filled with its colour when lit, an outline when not.
class StatusLamp : public QWidget {
    Q_OBJECT
  public:
    StatusLamp(const QColor& colour, QWidget* parent = nullptr);
    bool lit() const { return lit_; }
    void setLit(bool lit);
    void toggle() { setLit(!lit_); }
    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);
    QSize sizeHint() const override { return {22, 22}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_;
    bool lit_ = false;
};

// frmProduction ("Production Mode"): writes the image under edit to one key after another.
// Opened modally; while it is open only its loop polls the programmer.
class ProductionWindow : public QDialog, public WindowContract {
    Q_OBJECT
  public:
    enum LampIndex { kReady = 0, kWriting = 1, kDone = 2 };

    ProductionWindow(KeyLink& link, QWidget* parent = nullptr);
    ~ProductionWindow() override;

    void cmdControl_Click();
    // Runs until Exit: wait for a key, write it, show the outcome, wait for it to be pulled.
    void ProductionLoop();

    bool running() const { return running_; }
    bool loopActive() const { return loopActive_; }
    const StatusLamp* lamp(int index) const { return lamps_[static_cast<std::size_t>(index)]; }
    bool blinking(int index) const;
    // Keys written since the window opened, and how many of them failed.
    int programmedCount() const { return programmed_; }
    int failedCount() const { return failed_; }
    // The reason the last failed key failed, shown until the next key is written ("" when none).
    QString lastFailure() const;
    // The sound file last asked for ("" before any).
    QString lastSoundFile() const { return lastSound_; }
    // The folder the sounds are looked for in; the program's own by default.
    void setSoundFolder(const QString& folder) { soundFolder_ = folder; }

  protected:
    // Closing through the title bar while keys are being programmed ends the loop as Exit does.
    void closeEvent(QCloseEvent* event) override;
    // Esc: Exit, or closing before Begin.
    void reject() override;

  private:
    // Fills the lines that say which image the keys get: key file, target, monitor, check.
    void describeImage(const KeyImage& image);
    // At Begin: when the image fails its check or is not kept in a key file, asks once
    // whether to write keys with it. False to go back.
    bool confirmImage(const KeyImage& image);
    void play(const QString& fileName);
    void finish();
    void showCounts();
    void countOutcome(bool programmed);

    KeyLink& link_;
    QLabel* lblInsertKey_;
    QLabel* imgExclamation_;
    QLabel* lblProgrammed_;
    QLabel* lblFailed_;
    QLabel* lblLastFailure_;
    QLabel* lblImageFile_;
    QLabel* lblImageTarget_;
    QLabel* lblImageMonitor_;
    QLabel* lblImageCheck_;
    int checkErrors_ = 0;
    int checkWarnings_ = 0;
    bool checkRan_ = false;
    QPushButton* cmdControl_;
    std::array<StatusLamp*, 3> lamps_{};
    std::array<QTimer*, 3> tmrBlink_{};
    QSoundEffect* mmDing_;
    QString soundFolder_;
    QString lastSound_;
    KeyImage image_{};
    int programmed_ = 0;
    int failed_ = 0;
    bool running_ = false;
    bool loopActive_ = false;
    bool closing_ = false;
    // The history's production run, numbered at its first key, and the keys written in it.
    std::optional<std::int64_t> runNumber_;  // 0: the history gave none
    int runPlace_ = 0;
};

// Datakey > Production Mode: the window, centred on the main window, shown modally.
void ShowProductionMode(KeyLink& link);

}  // namespace corvane
