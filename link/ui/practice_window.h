// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/targets.h"

class QLabel;
class QProcess;
class QPushButton;

namespace corvane {

class KeyLink;
class PracticeWindow;

// The practice programmer: the project's simulator (corvane-devsim) run for the user on a
// pseudo-terminal with a practice key, reached as the USB tool on a port number of its own.
// It is driven through the simulator's standard input. One per key link, made at start-up;
// the simulator runs only while the control window is open.
class PracticeProgrammer : public QObject {
    Q_OBJECT
  public:
    enum class Fault { Silent, BadCheckValue, KeyError };

    explicit PracticeProgrammer(KeyLink& link);
    ~PracticeProgrammer() override;

    KeyLink& link() const { return link_; }

    // Setup > Port > Practice Programmer: starts the simulator, opens its port through the
    // port window and shows the control window; brings the window forward when it runs.
    void mnuPortPractice_Click();
    // Starts the simulator and opens its port. False, after telling the user why, when the
    // simulator cannot be started or its port not opened; nothing is left running then.
    bool start();
    // Closes the practice port and ends the simulator (killed when it does not quit), and the
    // control window with it. The port that was open before the practice is opened again,
    // unless the program is ending.
    void stop();
    // The program is ending: stops as stop() does, and no port is opened again.
    void stopForExit();
    bool running() const;
    // The simulator's process id while it runs, else 0.
    qint64 processId() const;
    PracticeWindow* window() const { return window_; }

    void insertKey();
    void removeKey();
    // Pulls the tool's cable: the simulator's terminal goes away.
    void unplug();
    // Plugs the tool back in: a fresh simulator on the same key, and its port opened again.
    bool plugIn();
    void failNextAnswer(Fault fault);

    // What the simulator has acknowledged.
    bool keyInserted() const { return keyInserted_; }
    bool unplugged() const { return unplugged_; }
    // The fault waiting for the next read or write answer ("" when none).
    QString armedFault() const { return armedFault_; }

    // The practice key file of a family: $XDG_DATA_HOME/corvane/practice-vtr.key,
    // practice-vtr2.key or practice-rpn.key. Each family keeps its own, since a key laid out
    // for one family reads as wrong in another.
    static QString KeyPath(Family family);
    // The key file of the target's family.
    QString keyPath() const;
    // The simulator beside the program, else in the installed bin folder.
    static QString DefaultSimulatorProgram();
    void setSimulatorProgram(const QString& path) { program_ = path; }
    // How long the simulator may take to name its terminal.
    static constexpr int kStartDeadlineMs = 5000;
    // How long it may take to quit before it is killed.
    static constexpr int kQuitDeadlineMs = 2000;

  signals:
    // Something the simulator acknowledged changed what the control window shows.
    void changed();

  private:
    bool startSimulator();
    void endSimulator();
    bool openPracticePort();
    bool ensureKeyFile();
    void send(const QByteArray& line);
    void onOutput();
    void onLine(const QString& line);
    void onFinished();
    void fail(const QString& text);

    KeyLink& link_;
    QString program_;
    QProcess* process_ = nullptr;
    QPointer<PracticeWindow> window_;
    QByteArray output_;
    QString terminal_;
    int port_ = 0;
    int portBefore_ = 0;  // the port open when the practice began, 0 when none was
    bool exiting_ = false;
    bool keyInserted_ = true;
    bool unplugged_ = false;
    bool busy_ = false;
    QString armedFault_;
};

// frmPractice ("Practice Programmer"): the control window of the practice programmer, a tool
// window beside the main window. Closing it stops the simulator.
class PracticeWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PracticeWindow(PracticeProgrammer& programmer);

    // Puts itself beside the main window's frame: at its right where the screen has room, else
    // at its left, else at the screen's right edge.
    void placeBeside(const QWidget* mainWindow);
    void refresh();
    // Keys go in and out here while production mode waits for them, and the cable is plugged
    // in here while the program asks about the lost tool: the window then belongs to that
    // modal window, which would block it otherwise. Else it belongs to the main window, below
    // the message boxes and dialogs that come over it.
    void followModalWindow();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    PracticeProgrammer& programmer_;
    QLabel* lblKey_;
    QLabel* lblFault_;
    QPushButton* cmdInsertKey_;
    QPushButton* cmdRemoveKey_;
    QPushButton* cmdUnplug_;
    QPushButton* cmdFailSilent_;
    QPushButton* cmdFailCrc_;
    QPushButton* cmdFailKeyError_;
};

// Adds Setup > Port > "&Practice Programmer" (mnuPortPractice) and makes the link's practice
// programmer; the simulator is stopped when the program ends.
PracticeProgrammer* InstallPracticeProgrammer(KeyLink& link);
PracticeProgrammer* FindPracticeProgrammer(const KeyLink& link);

}  // namespace corvane
