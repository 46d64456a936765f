// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

#include "keyimage/key_image.h"
#include "link/ports.h"
#include "link/reader_library.h"
#include "link/tool_protocol.h"

class QProgressBar;

namespace corvane {

class AppState;
class Dialogs;
class MainWindow;

// A key operation that has talked to the device, as the link tells whoever keeps a record of
// key operations (the history listens at start-up; the link knows no listener).
struct KeyOperationDone {
    enum Kind { Read, Write, Verify, ProductionWrite, Compare };
    Kind kind = Read;
    std::int32_t result = 0;
    std::string message;  // what the user read
    bool ok = false;
    // The copy the operation sent, or the scratch image it read into (also when the read
    // failed part-way: what a record keeps of it is the record's own rule).
    KeyImage image{};
    std::int64_t runNumber = 0;  // production mode: the run and the key's place in it (from 1)
    int runPlace = 0;
};

// The programmer as the window program sees it: the device of the run (the USB programming
// tool, or the serial key reader with /dk), its port, the presence poll and the key commands.
// One per main window, made by InstallKeyOperations. Every exchange with the device goes
// through RequestKeyOperation, so only one talks to the device at a time.
class KeyLink : public QObject {
    Q_OBJECT
  public:
    // Request kinds of RequestKeyOperation.
    enum Request { kPresence = 1, kRead = 2, kWrite = 3, kVerify = 4, kCompare = 5 };

    explicit KeyLink(MainWindow& window);
    ~KeyLink() override;

    MainWindow& window() const { return window_; }
    AppState& state() const;
    Dialogs& dialogs() const;

    // --- device and ports -----------------------------------------------------------------
    bool UseProgrammingTool() const;
    ToolProtocol& tool() { return *tool_; }
    ReaderLibrary& readerLibrary() { return library_; }
    ReaderDevice& reader() { return reader_; }
    KeyDevice& device();

    // Finds the USB tool among the system's serial devices; sets UsbPortNumber (0 when not
    // found). The lookup can be replaced, for a simulated tool.
    bool GetUsbPort();
    void setUsbLookup(std::function<UsbPortLookup()> lookup) { usbLookup_ = std::move(lookup); }
    int UsbPortNumber() const { return usbPortNumber_; }
    long usbError() const { return usbError_; }
    // The tool's device as the last lookup found it, also when no port number leads to it.
    QString usbLocation() const { return usbLocation_; }
    // The system's serial devices, for the port settings; the list can be replaced for tests.
    std::vector<SerialDeviceEntry> serialDevices() const { return deviceList_(); }
    void setSerialDeviceList(std::function<std::vector<SerialDeviceEntry>()> list) {
        deviceList_ = std::move(list);
    }
    // The port number last opened or tried; 0 before any.
    int portNumber() const { return portNumber_; }
    // The path behind port number n: the practice programmer's terminal while it stands on n,
    // else the settings' mapping. The practice path lives only as long as the practice does
    // and is never written to the settings, so it cannot shadow a real tool afterwards.
    QString portPath(int n) const;
    // Puts the practice programmer on port n at path; n 0 takes it away.
    void setPracticePort(int n, const QString& path);
    int practicePort() const { return practicePort_; }
    // The USB tool's own port, or the practice programmer's, which stands in for the tool:
    // losing it is losing the tool.
    bool isUsbToolPort(int n) const;

    // Shows frmOpenPort where place puts a window of its size (centred over the main window
    // when not given) and runs OpenPort(n) in it: 0 when the device answered. n becomes the
    // last port tried. The window belongs to `owner` when given (the splash window at
    // start-up), else to the main window: a window manager keeps it above its owner.
    int OpenPort(int& n, const std::function<QPoint(const QSize&)>& place = {},
                 QWidget* owner = nullptr);
    // The window and main-window state for the outcome of opening port n.
    void setProgrammerConnected(bool connected);
    void showPortPanel(int n, bool found);
    bool portOpen() const;
    // Closes the port (or the reader); at the end of the run nothing starts the poll again.
    void closeDevice();
    void shutDown();

    // --- key operations ---------------------------------------------------------------------
    void RequestKeyOperation(int kind);
    bool busy() const { return busy_; }
    bool KeyPresent() const { return keyPresent_; }
    void DatakeyRead();
    void DatakeyWrite();
    void DataKeyVerify();
    // Reads the key into a scratch image and shows how the image under edit differs from it;
    // the image under edit is never touched.
    void DataKeyCompare();
    void KeyPresentStatus();
    void tmrKeyPresent_Timer();
    // The image a key operation sends or compares: a copy of the image under edit, taken once
    // when the operation starts (a write takes it after its check and stamping). The event
    // loop runs during a transfer, and New, Open, a form's save or the wizard may change the
    // image under edit meanwhile; the operation keeps to its copy and afterwards compares it
    // with what the image under edit has become.
    KeyImage OperationImage() const;
    // Starts the presence timer again unless the main window has started to close.
    void restartPresenceTimer();
    // Production mode says while its window is open: it writes keys until it closes.
    void setProductionOpen(bool open);
    // True while a key operation or production mode runs; closing the main window then waits.
    bool operationRunning() const { return busy_ || productionOpen_; }
    // The number of a new production run, from whoever keeps the record of runs (the history
    // sets it at start-up); 0, no run number, while nothing is set or when it cannot give one.
    void setProductionRunNumbers(std::function<std::int64_t()> next) {
        nextProductionRun_ = std::move(next);
    }
    std::int64_t nextProductionRun() const { return nextProductionRun_ ? nextProductionRun_() : 0; }

    // Menu commands.
    void mnuDatakeyRead_Click();
    void mnuDatakeyWrite_Click();
    void mnuDatakeyVerify_Click();
    void mnuDatakeyCompare_Click();
    void mnuProductionMode_Click();
    void mnuPortSettings_Click();
    void mnuPortReconnect_Click();

  signals:
    // After every read, write, verify, compare and production write that talked to the device,
    // before the user is told its outcome.
    void operationDone(const KeyOperationDone& done);

  protected:
    // Holds back the main window's close while an operation runs (see closeWhenIdle).
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Closing the main window closes the port; under a transfer that would leave the key half
    // written. A close asked for meanwhile is carried out once the operation has finished.
    void closeWhenIdle();
    void onDeviceLost();
    void runDatakeyCommand(int kind);
    void beginTransfer(const QString& status);
    void endTransfer();
    void showProgress(int done, int count);
    // Status panel 2 after a failed transfer.
    void showFailedTransferStatus(std::int32_t result);
    QString title() const;

    MainWindow& window_;
    ToolProtocol* tool_;
    ReaderLibrary library_;
    ReaderDevice reader_;
    std::function<UsbPortLookup()> usbLookup_;
    std::function<std::vector<SerialDeviceEntry>()> deviceList_;
    std::function<std::int64_t()> nextProductionRun_;
    int usbPortNumber_ = 0;
    long usbError_ = 0;
    QString usbLocation_;
    int portNumber_ = 0;
    int practicePort_ = 0;
    QString practicePath_;
    bool handlingLoss_ = false;
    bool exiting_ = false;
    bool closeAsked_ = false;
    bool productionOpen_ = false;

    bool busy_ = false;
    bool readPending_ = false;
    bool writePending_ = false;
    bool verifyPending_ = false;
    bool comparePending_ = false;
    bool presencePending_ = false;
    bool keyPresent_ = false;
    QPointer<QProgressBar> progress_;
};

// Makes the link of the main window, binds the Datakey and Port commands and the presence
// timer, and shows "Port = ?". The link is a child of the window.
KeyLink* InstallKeyOperations(MainWindow& window);
KeyLink* FindKeyLink(const MainWindow& window);

}  // namespace corvane
