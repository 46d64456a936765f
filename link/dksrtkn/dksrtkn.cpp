// SPDX-License-Identifier: GPL-3.0-or-later
// The serial key reader library: the five reader calls over the reader's wire protocol
// (reader_wire.h). Plain POSIX; no Qt and nothing of the program, so it can ship on its own.
#include "dksrtkn.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/result_codes.h"
#include "reader_wire.h"

namespace {

// Result codes shared with the program.
constexpr int32_t kOk = corvane::kResultOk;
constexpr int32_t kNoCommunications = corvane::kResultNoCommunications;
constexpr int32_t kConfigurationFailure = corvane::kResultConfigurationFailure;
constexpr int32_t kClosePortError = corvane::kResultClosePortError;
constexpr int32_t kResponseInvalid = corvane::kResultResponseInvalid;
constexpr int32_t kMemoryInsufficient = corvane::kResultMemoryInsufficient;

// A reader that stays silent this long (between bytes, too) does not answer.
constexpr int kIdleTimeoutMs = 1000;
constexpr int kMaxReaders = 16;

struct Reader {
    int fd = -1;
};

std::mutex gMutex;
std::array<Reader, kMaxReaders> gReaders;
std::map<int32_t, std::string> gPortPaths;

std::string PathOf(int32_t port) {
    const auto it = gPortPaths.find(port);
    if (it != gPortPaths.end()) return it->second;
    return "/dev/ttyS" + std::to_string(port - 1);
}

Reader* ReaderOf(int32_t handle) {
    if (handle < 1 || handle > kMaxReaders) return nullptr;
    Reader& reader = gReaders[static_cast<std::size_t>(handle - 1)];
    return reader.fd >= 0 ? &reader : nullptr;
}

// Milliseconds left until the deadline, at most `cap`; 0 once it has passed.
int MsLeft(std::chrono::steady_clock::time_point deadline, int cap) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, cap));
}

// However slowly the bytes move, one request or one answer never takes longer than this. A
// whole key at 9600 baud is about 0.55 s on the wire.
constexpr int kTransferDeadlineMs = 3000;

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kTransferDeadlineMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            const int wait = MsLeft(deadline, kIdleTimeoutMs);
            pollfd p{fd, POLLOUT, 0};
            if (wait == 0 || poll(&p, 1, wait) <= 0 || (p.revents & (POLLERR | POLLHUP)))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

enum class Receive { Frame, Timeout, Lost };

// The longest frame a reader sends: a whole key and its header and check value. A header that
// claims more is noise, not a frame.
constexpr std::size_t kMaxResponseFrame =
    dkwire::kResponseHeader + dkwire::kKeyBytes + dkwire::kCrcBytes;

// Receives one response frame; bytes before the sync byte are skipped. Gives up after the
// idle time-out without a byte, or at the overall deadline however busy the line is, so a
// babbling device cannot hold the library's lock for ever.
Receive ReceiveFrame(int fd, std::vector<uint8_t>& frame) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kTransferDeadlineMs);
    frame.clear();
    while (true) {
        const std::size_t length = dkwire::FindResponseFrame(frame, kMaxResponseFrame);
        if (length != 0) {
            frame.resize(length);
            return Receive::Frame;
        }
        const int wait = MsLeft(deadline, kIdleTimeoutMs);
        if (wait == 0) return Receive::Timeout;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return Receive::Timeout;
        if (ready < 0 || (p.revents & (POLLERR | POLLNVAL))) return Receive::Lost;
        uint8_t buffer[600];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return Receive::Lost;  // EIO or hang-up: the device is gone
        frame.insert(frame.end(), buffer, buffer + n);
    }
}

// One request and its response, with one resend on silence or a spoilt answer. On success
// result holds the reader's result byte and payload its data.
int32_t Transact(int fd, uint8_t command, const uint8_t* data, std::size_t length, uint8_t& result,
                 std::vector<uint8_t>& payload) {
    const std::vector<uint8_t> request =
        dkwire::Request(static_cast<dkwire::Command>(command), data, length);
    int32_t failure = kNoCommunications;
    for (int attempt = 0; attempt < 2; ++attempt) {
        tcflush(fd, TCIFLUSH);
        if (!WriteAll(fd, request)) return kNoCommunications;
        std::vector<uint8_t> frame;
        const Receive received = ReceiveFrame(fd, frame);
        if (received == Receive::Lost) return kNoCommunications;
        if (received == Receive::Timeout) {
            failure = kNoCommunications;
            continue;
        }
        if (!dkwire::FrameAccepted(frame.data(), frame.size()) ||
            frame[1] != (command | dkwire::kResponseFlag)) {
            failure = kResponseInvalid;
            continue;
        }
        result = frame[2];
        payload.assign(frame.begin() + dkwire::kResponseHeader, frame.end() - dkwire::kCrcBytes);
        return kOk;
    }
    return failure;
}

int OpenDevice(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        close(fd);
        return -1;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        close(fd);
        return -1;
    }
    tcflush(fd, TCIOFLUSH);
    return fd;
}

}  // namespace

extern "C" {

int32_t DkSetPortPath(int32_t port, const char* path) {
    std::lock_guard lock(gMutex);
    if (path == nullptr || *path == '\0') {
        gPortPaths.erase(port);
    } else {
        gPortPaths[port] = path;
    }
    return kOk;
}

int32_t DkOpenSerial(int32_t port, int32_t* handle) {
    if (handle == nullptr) return kConfigurationFailure;
    std::lock_guard lock(gMutex);
    *handle = 0;
    std::size_t slot = 0;
    while (slot < gReaders.size() && gReaders[slot].fd >= 0) ++slot;
    if (slot == gReaders.size()) return kMemoryInsufficient;
    const int fd = OpenDevice(PathOf(port));
    if (fd < 0) return kNoCommunications;
    uint8_t result = 0;
    std::vector<uint8_t> payload;
    const int32_t status = Transact(fd, dkwire::kHello, nullptr, 0, result, payload);
    if (status != kOk || result != 0 || payload.size() < 4 ||
        std::memcmp(payload.data(), "DKRD", 4) != 0) {
        close(fd);
        return status != kOk ? status : kNoCommunications;
    }
    gReaders[slot].fd = fd;
    *handle = static_cast<int32_t>(slot + 1);
    return kOk;
}

int32_t DkIsKeyInserted(int32_t handle) {
    std::lock_guard lock(gMutex);
    Reader* reader = ReaderOf(handle);
    if (reader == nullptr) return kNoCommunications;
    uint8_t result = 0;
    std::vector<uint8_t> payload;
    const int32_t status = Transact(reader->fd, dkwire::kPresence, nullptr, 0, result, payload);
    return status != kOk ? status : result;
}

int32_t DkReadSerial(int32_t handle, char* buffer, int32_t length, int32_t flags) {
    (void)flags;
    if (buffer == nullptr || length < static_cast<int32_t>(dkwire::kKeyBytes))
        return kMemoryInsufficient;
    std::lock_guard lock(gMutex);
    Reader* reader = ReaderOf(handle);
    if (reader == nullptr) return kNoCommunications;
    uint8_t result = 0;
    std::vector<uint8_t> payload;
    const int32_t status = Transact(reader->fd, dkwire::kRead, nullptr, 0, result, payload);
    if (status != kOk) return status;
    if (result != 0) return result;
    if (payload.size() != dkwire::kKeyBytes) return kResponseInvalid;
    std::memcpy(buffer, payload.data(), payload.size());
    return kOk;
}

int32_t DkWriteSerial(int32_t handle, const char* buffer, int32_t length, int32_t flags) {
    (void)flags;
    if (buffer == nullptr || length != static_cast<int32_t>(dkwire::kKeyBytes))
        return kMemoryInsufficient;
    std::lock_guard lock(gMutex);
    Reader* reader = ReaderOf(handle);
    if (reader == nullptr) return kNoCommunications;
    uint8_t result = 0;
    std::vector<uint8_t> payload;
    const int32_t status =
        Transact(reader->fd, dkwire::kWrite, reinterpret_cast<const uint8_t*>(buffer),
                 dkwire::kKeyBytes, result, payload);
    return status != kOk ? status : result;
}

int32_t DkCloseSerial(int32_t handle) {
    if (handle == 0) return kOk;
    std::lock_guard lock(gMutex);
    Reader* reader = ReaderOf(handle);
    if (reader == nullptr) return kClosePortError;
    const int result = close(reader->fd);
    reader->fd = -1;
    return result == 0 ? kOk : kClosePortError;
}

}  // extern "C"
