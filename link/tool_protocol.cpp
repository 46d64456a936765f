// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/tool_protocol.h"

#include <QSerialPort>

#include <algorithm>

#include "link/event_wait.h"
#include "link/result_codes.h"

namespace corvane {

using events::DelayMs;
using events::WaitUntil;
using events::WakeWaiters;

// Counts nested operations and emits a device loss once the outermost one has returned, so
// a slot that shows a dialog never runs inside an exchange.
class ToolProtocol::OperationScope {
  public:
    explicit OperationScope(ToolProtocol& owner) : owner_(owner) { ++owner_.depth_; }
    ~OperationScope() {
        if (--owner_.depth_ == 0 && owner_.lostPending_) {
            owner_.lostPending_ = false;
            emit owner_.deviceLost();
        }
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

  private:
    ToolProtocol& owner_;
};

ToolProtocol::ToolProtocol(QObject* parent) : QObject(parent), port_(new QSerialPort(this)) {
    // A device that floods the line must not grow memory: once this much waits unread, the
    // port stops taking bytes from the driver until the exchange reads or discards them.
    port_->setReadBufferSize(kReadBufferBytes);
    connect(port_, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { onError(error); });
    connect(port_, &QSerialPort::bytesWritten, this, [this](qint64) { onBytesWritten(); });
    connect(port_, &QSerialPort::readyRead, this, [this] { onReadyRead(); });
}

ToolProtocol::~ToolProtocol() = default;

bool ToolProtocol::openPort(const QString& path) {
    if (port_->isOpen()) port_->close();
    programmerConnected_ = false;
    portPath_ = path;
    portErrorText_.clear();
    port_->setPortName(path);
    port_->setBaudRate(QSerialPort::Baud9600);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    // Modem-control lines are not used: the tool needs none, and a pseudo-terminal refuses them.
    port_->setFlowControl(QSerialPort::NoFlowControl);
    portOpenFailed_ = !port_->open(QIODevice::ReadWrite);
    if (portOpenFailed_) {
        portErrorText_ = port_->errorString();
        port_->clearError();
    }
    return !portOpenFailed_;
}

qint64 ToolProtocol::unreadInputBytes() const {
    return port_->bytesAvailable();
}

bool ToolProtocol::isPortOpen() const {
    return port_->isOpen();
}

std::int32_t ToolProtocol::open(const PortAddress& address) {
    OperationScope scope(*this);
    if (!openPort(QString::fromStdString(address.path))) return kResultNoCommunications;
    DelayMs(timing_.portOpenDelayMs);
    programmerConnected_ = ztxOpenPort() == 0;
    return programmerConnected_ ? kResultOk : kResultNoCommunications;
}

void ToolProtocol::close() {
    if (port_->isOpen()) port_->close();
    programmerConnected_ = false;
}

void ToolProtocol::onError(int error) {
    switch (error) {
        case QSerialPort::ReadError:
        case QSerialPort::ResourceError:
        case QSerialPort::WriteError:
            // A vanished device floods this signal while the port stays open: close at once.
            if (port_->isOpen()) port_->close();
            programmerConnected_ = false;
            WakeWaiters();
            if (depth_ > 0) {
                lostPending_ = true;
            } else {
                emit deviceLost();
            }
            break;
        default:
            // NoError comes from open() and clearError(); modem-line refusals and the like
            // change nothing for the exchange.
            break;
    }
}

void ToolProtocol::onBytesWritten() {
    if (port_->bytesToWrite() == 0) {
        txDone_ = true;
        WakeWaiters();
    }
}

void ToolProtocol::onReadyRead() {
    // Bytes nobody asked for (during the port-open delay, between operations) are dropped as
    // they come; an exchange discards what is left before it sends anyway.
    if (!onWire_) {
        port_->clear(QSerialPort::Input);
        port_->skip(port_->bytesAvailable());
        return;
    }
    WakeWaiters();
}

Bytes ToolProtocol::exchange(const Bytes& request, std::size_t responseLength) {
    // The waits below run event handlers; one of them starting another operation must not put
    // a second packet on the wire or discard the answer this exchange is waiting for. Such an
    // operation gets no answer and sends nothing.
    if (onWire_) return {};
    onWire_ = true;
    const struct WireRelease {
        bool& flag;
        ~WireRelease() { flag = false; }
    } release{onWire_};
    int retriesLeft = 1;
    const auto expected = static_cast<qint64>(responseLength);
    while (true) {
        DelayMs(timing_.packetPauseMs);
        if (!port_->isOpen()) return {};
        // Whatever is waiting belongs to an earlier, abandoned exchange.
        port_->clear(QSerialPort::Input);
        port_->readAll();
        txDone_ = false;
        port_->write(reinterpret_cast<const char*>(request.data()),
                     static_cast<qint64>(request.size()));
        // Hand the packet to the driver now rather than on the next pass of the event loop.
        port_->flush();
        // The tool never takes long to accept a packet; a transmit that hangs is treated like
        // a missing answer rather than waiting forever.
        WaitUntil([this] { return txDone_ || !port_->isOpen(); }, timing_.responseTimeoutMs);
        if (!port_->isOpen()) return {};
        const bool arrived =
            txDone_ && WaitUntil(
                           [this, expected] {
                               return !port_->isOpen() || port_->bytesAvailable() >= expected;
                           },
                           timing_.responseTimeoutMs);
        if (!port_->isOpen()) return {};
        if (arrived) {
            const QByteArray data = port_->read(expected);
            Bytes response(data.begin(), data.end());
            if (ResponseAccepted(response)) return response;
        }
        if (retriesLeft == 0) return {};
        --retriesLeft;
    }
}

std::int32_t ToolProtocol::ztxOpenPort() {
    OperationScope scope(*this);
    return exchange(StatusRequest(), kStatusResponseLength).empty() ? kResultNoCommunications
                                                                    : kResultOk;
}

std::int16_t ToolProtocol::ztxIsKeyInserted() {
    // Nothing is sent while the programmer is not connected; a transfer on a closed port
    // cannot succeed, so this is never 0.
    if (!programmerConnected_) return kResultNoCommunications;
    OperationScope scope(*this);
    const Bytes response = exchange(StatusRequest(), kStatusResponseLength);
    if (response.empty()) {
        // A port that failed during the poll keeps the result the poll started with.
        return port_->isOpen() ? kResultNoCommunications : kResultKeyNotPresent;
    }
    const ToolStatus status = ParseStatusResponse(response);
    firmwareVersion_ = status.firmwareVersion;
    firmwareRevision_ = status.firmwareRevision;
    return status.keyInserted ? kResultOk : kResultKeyNotPresent;
}

std::int32_t ToolProtocol::Read_Key(KeyImage& image) {
    OperationScope scope(*this);
    const std::int32_t presence = ztxIsKeyInserted();
    if (presence != kResultOk) return presence;
    for (int block = 0; block < kBlockCount; ++block) {
        const Bytes response = exchange(ReadBlockRequest(block), kReadResponseLength);
        // The device vanished between blocks: nobody is answering any more.
        if (!port_->isOpen()) return kResultNoCommunications;
        if (response.empty()) return kResultResponseInvalid;
        const std::int32_t result = TakeReadBlockResponse(response, block, image);
        if (result != kResultOk) return result;
        emit blockTransferred(block + 1, kBlockCount);
    }
    return kResultOk;
}

std::int32_t ToolProtocol::Write_Key(const KeyImage& image) {
    OperationScope scope(*this);
    // The waits between blocks run event handlers, which may change the caller's image: every
    // block comes from the image as it was when the write began, so the key never gets a mix.
    const KeyImage sent = image;
    const std::int32_t presence = ztxIsKeyInserted();
    if (presence != kResultOk) return presence;
    for (int block = 0; block < kBlockCount; ++block) {
        const Bytes response = exchange(WriteBlockRequest(block, sent), kWriteResponseLength);
        if (!port_->isOpen()) return kResultNoCommunications;
        if (response.empty()) return kResultResponseInvalid;
        const std::int32_t result = WriteResponseResult(response[1]);
        if (result != kResultOk) return result;
        emit blockTransferred(block + 1, kBlockCount);
    }
    return kResultOk;
}

}  // namespace corvane
