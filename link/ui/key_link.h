#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "link/ports.h"
#include "link/reader_library.h"
#include "link/tool_protocol.h"

class QProgressBar;

namespace corvane {

class AppState;
class Dialogs;
class MainWindow;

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
    // The port number last opened or tried; 0 before any.
    int portNumber() const { return portNumber_; }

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
    // Starts the presence timer again unless the main window has started to close.
    void restartPresenceTimer();

    // Menu commands.
    void mnuDatakeyRead_Click();
    void mnuDatakeyWrite_Click();
    void mnuDatakeyVerify_Click();
    void mnuDatakeyCompare_Click();
    void mnuProductionMode_Click();
    void mnuPortSettings_Click();
    void mnuPortReconnect_Click();

  private:
    void onDeviceLost();
    void runDatakeyCommand(int kind);
    void beginTransfer(const QString& status);
    void endTransfer();
    void showProgress(int done, int count);
    QString title() const;

    MainWindow& window_;
    ToolProtocol* tool_;
    ReaderLibrary library_;
    ReaderDevice reader_;
    std::function<UsbPortLookup()> usbLookup_;
    int usbPortNumber_ = 0;
    long usbError_ = 0;
    int portNumber_ = 0;
    bool handlingLoss_ = false;
    bool exiting_ = false;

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
