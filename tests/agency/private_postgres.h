// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace corvane::test {

// A PostgreSQL server of the test program's own: a cluster made by initdb in a temporary
// folder, run by an unprivileged user (the tests run as root, which the server refuses to
// be), listening on a socket in that folder and on a free loopback port. The superuser
// "admin" gets in over the socket without a password; every other user needs its password.
// Started once by the program's environment and stopped (its folder removed) at the end.
class PrivatePostgres {
  public:
    static PrivatePostgres& instance();

    bool start();
    void stop();
    // pg_ctl stop / start on the same cluster, for tests of a server that goes away.
    bool pause();
    bool resume();
    const std::string& error() const { return error_; }

    // A connection text for a database and a user, over the socket (or TCP when tcp is true).
    std::string conninfo(const std::string& database = "corvane", const std::string& user = "admin",
                         bool tcp = false) const;
    int port() const { return port_; }
    // Runs SQL as the superuser; false (and error()) when it fails.
    bool exec(const std::string& sql, const std::string& database = "corvane");
    // Creates a login role with a password in the given group role.
    bool createUser(const std::string& name, const std::string& password,
                    const std::string& inRole);

  private:
    bool run(const std::string& command);
    std::string folder_;
    std::string bin_;
    int port_ = 0;
    bool running_ = false;
    std::string error_;
};

}  // namespace corvane::test
