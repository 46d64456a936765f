// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace corvane::test {

// A loopback port that takes connections and never says a word: an agency record that does
// not answer. Closed with the object.
class SilentAgency {
  public:
    SilentAgency() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        conninfo_ = "host=127.0.0.1 port=" + std::to_string(ntohs(address.sin_port)) +
                    " dbname=x user=y sslmode=disable";
    }
    ~SilentAgency() {
        if (listener_ >= 0) close(listener_);
    }
    SilentAgency(const SilentAgency&) = delete;
    SilentAgency& operator=(const SilentAgency&) = delete;

    // The connection text to it; empty when the port could not be opened.
    const std::string& conninfo() const { return conninfo_; }

  private:
    int listener_ = -1;
    std::string conninfo_;
};

}  // namespace corvane::test
