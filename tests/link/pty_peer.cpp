// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace corvane::test {

// On any failure master_ goes back to -1 and the path stays empty, so ok() is false and callers
// must check it before using path().
PtyPeer::PtyPeer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        if (master_ >= 0) close(master_);
        master_ = -1;
        return;
    }
    // ptsname returns a shared static buffer, so the name is copied into path_ straight away.
    path_ = ptsname(master_);
    // Raw both ways, so that every byte arrives as it was sent.
    termios tio{};
    if (tcgetattr(master_, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(master_, TCSANOW, &tio);
    }
}

// stop() joins the script first, so its thread no longer uses the descriptor when it is closed.
PtyPeer::~PtyPeer() {
    stop();
    if (master_ >= 0) close(master_);
}

void PtyPeer::run(Script script) {
    thread_ = std::thread([this, script = std::move(script)] { script(*this); });
}

void PtyPeer::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

std::vector<std::uint8_t> PtyPeer::read(int timeoutMs) {
    std::vector<std::uint8_t> bytes;
    pollfd p{master_, POLLIN, 0};
    // A time-out or poll error yields an empty vector; one read takes at most 1024 bytes, so a
    // longer burst arrives over several calls.
    if (poll(&p, 1, timeoutMs) <= 0) return bytes;
    std::uint8_t buffer[1024];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) bytes.assign(buffer, buffer + n);
    return bytes;
}

std::size_t PtyPeer::writeSome(const std::vector<std::uint8_t>& bytes) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n <= 0) return 0;
    written_ += static_cast<std::uint64_t>(n);
    return static_cast<std::size_t>(n);
}

void PtyPeer::writeAll(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !stop_) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            written_ += static_cast<std::uint64_t>(n);
            continue;
        }
        // The master is non-blocking, so a full terminal makes write take nothing; waiting up to
        // 50 ms for room and rechecking stop_ each round keeps stop() from hanging.
        pollfd p{master_, POLLOUT, 0};
        poll(&p, 1, 50);
    }
}

}  // namespace corvane::test
