// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

#include "keyimage/key_image.h"
#include "link/key_device.h"
#include "link/packets.h"

class QSerialPort;

namespace corvane {

// The exchange engine for the USB programming tool: one request, one fixed-length response,
// a pause before every packet and one automatic resend on a time-out or a wrong check value.
// Every wait runs the event loop (see event_wait.h), so the object can live on the window
// program's main thread; it shows nothing itself. The main window owns one.
class ToolProtocol : public QObject, public KeyDevice {
    Q_OBJECT

  public:
    struct Timing {
        int packetPauseMs = 20;        // before every packet
        int responseTimeoutMs = 1000;  // per attempt
        int portOpenDelayMs = 2000;    // between opening the port and the first probe
    };
    // The most input the port keeps unread; an answer is at most a few dozen bytes.
    static constexpr qint64 kReadBufferBytes = 4096;

    explicit ToolProtocol(QObject* parent = nullptr);
    ~ToolProtocol() override;

    void setTiming(const Timing& timing) { timing_ = timing; }
    const Timing& timing() const { return timing_; }

    // KeyDevice: open() opens address.path, waits the port-open delay and probes; 0 when the
    // tool answered. portOpenFailed() then tells a port that could not be opened from a tool
    // that did not answer.
    std::int32_t open(const PortAddress& address) override;
    void close() override;
    bool connected() const override { return programmerConnected_; }
    std::int32_t isKeyInserted() override { return ztxIsKeyInserted(); }
    std::int32_t readKey(KeyImage& image) override { return Read_Key(image); }
    std::int32_t writeKey(const KeyImage& image) override { return Write_Key(image); }

    // The single steps, for a port window that reports each outcome itself.
    bool openPort(const QString& path);  // 9600 8N1, raw; false when the port cannot be opened
    bool portOpenFailed() const { return portOpenFailed_; }
    QString portErrorText() const { return portErrorText_; }
    bool isPortOpen() const;
    QString portPath() const { return portPath_; }
    // Probes the open port with a status request: 0 the tool answered, 1 no answer. Neither
    // the key bit nor the firmware bytes are used.
    std::int32_t ztxOpenPort();
    void setProgrammerConnected(bool connected) { programmerConnected_ = connected; }

    // 0 key inserted, 7 the tool says no key, 1 no acceptable answer or not connected.
    std::int16_t ztxIsKeyInserted();
    std::int32_t Read_Key(KeyImage& image);
    std::int32_t Write_Key(const KeyImage& image);

    // Bytes received and not yet taken by an exchange (never more than kReadBufferBytes).
    qint64 unreadInputBytes() const;

    // From the last accepted status response.
    std::uint8_t FirmwareVersion() const { return firmwareVersion_; }
    std::uint8_t FirmwareRevision() const { return firmwareRevision_; }
    // True while an operation runs. Another operation started meanwhile (from an event
    // handler) sends nothing and fails: 1 from the presence poll and the transfers.
    bool busy() const { return depth_ > 0; }

  signals:
    // A block of a key read or write went over the wire and was accepted (1 to kBlockCount).
    void blockTransferred(int blocksDone, int blockCount);
    // The port failed the way a vanished USB device makes it fail. The port is closed and
    // the programmer no longer counts as connected. Emitted after the operation that ran
    // into it has returned, never from inside a wait.
    void deviceLost();

  private:
    class OperationScope;

    // One exchange with at most one resend; empty when no acceptable response came.
    Bytes exchange(const Bytes& request, std::size_t responseLength);
    void onError(int error);
    void onBytesWritten();
    void onReadyRead();

    QSerialPort* port_;
    Timing timing_;
    QString portPath_;
    QString portErrorText_;
    bool portOpenFailed_ = false;
    bool programmerConnected_ = false;
    bool txDone_ = false;
    bool lostPending_ = false;
    bool onWire_ = false;  // an exchange is sending or waiting for its answer
    int depth_ = 0;
    std::uint8_t firmwareVersion_ = 0;
    std::uint8_t firmwareRevision_ = 0;
};

}  // namespace corvane
