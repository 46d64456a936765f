// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

// A hand-written device on a pseudo-terminal, for behaviour no well-behaved simulator shows:
// a script runs on its own thread against the master side until it returns or is stopped.
class PtyPeer {
  public:
    using Script = std::function<void(PtyPeer&)>;

    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string& path() const { return path_; }
    void run(Script script);
    // Ends the script (it sees stopping()) and waits for it.
    void stop();

    // For the script.
    bool stopping() const { return stop_; }
    // Reads what arrives within timeoutMs (at least one byte when anything came).
    std::vector<std::uint8_t> read(int timeoutMs);
    // Writes what the terminal takes now; returns how many bytes it took.
    std::size_t writeSome(const std::vector<std::uint8_t>& bytes);
    // Writes all bytes, waiting while the terminal is full, unless stopped.
    void writeAll(const std::vector<std::uint8_t>& bytes);
    std::uint64_t bytesWritten() const { return written_; }

  private:
    int master_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> written_{0};
};

}  // namespace corvane::test
