// SPDX-License-Identifier: GPL-3.0-or-later
#include "private_postgres.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pqxx/pqxx>

namespace corvane::test {

namespace {

// The folder that holds initdb and pg_ctl; start copies it into bin_, and every server program is
// named under bin_.
constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

// A loopback port nobody listens on at the moment.
int FreePort() {
    // Binding with a zero port lets the kernel choose a free one, which getsockname reads back;
    // the result is 0 if either call fails. The socket is closed before returning so that the
    // server can bind the same port later.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(s);
    return port;
}

// Wraps text in single quotes, for the shell command lines and for the password literal in
// createUser.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace

// A function-local static, so there is one server object for the whole program, built on the first
// call.
PrivatePostgres& PrivatePostgres::instance() {
    static PrivatePostgres server;
    return server;
}

bool PrivatePostgres::run(const std::string& command) {
    // As root the server's programs run as nobody; as anyone else as themselves.
    std::string line = command;
    if (geteuid() == 0) line = "setpriv --reuid=nobody --regid=nogroup --clear-groups " + line;
    // Each command runs from the cluster folder with both output streams appended to one log, so
    // on failure error_ holds that whole log, with the output of earlier commands as well as the
    // failed one.
    line =
        "cd " + Quote(folder_) + " && " + line + " >>" + Quote(folder_ + "/commands.log") + " 2>&1";
    // std::system gives 0 only when the shell exits with status 0; any other status is taken as a
    // failure.
    if (std::system(line.c_str()) == 0) return true;
    std::ifstream log(folder_ + "/commands.log");
    error_ = "failed: " + command + "\n" +
             std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    return false;
}

bool PrivatePostgres::start() {
    // A second start while the server runs does nothing and succeeds.
    if (running_) return true;
    bin_ = kBin;
    // mkdtemp replaces the six X characters in place, so pattern becomes the folder's name.
    char pattern[] = "/tmp/corvane-pg-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        error_ = "no temporary folder";
        return false;
    }
    folder_ = pattern;
    // As root the programs run as nobody under setpriv, so nobody must own the folder for initdb
    // and the server to write in it.
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            error_ = "cannot hand " + folder_ + " to nobody";
            return false;
        }
    }
    port_ = FreePort();
    if (!run(bin_ + "/initdb --no-sync -D " + Quote(folder_ + "/data") +
             " -U admin -E UTF8 --locale=C.UTF-8 --auth-local=trust"))
        return false;
    {
        std::ofstream hba(folder_ + "/data/pg_hba.conf", std::ios::trunc);
        hba << "local all admin trust\n"
               "local all all scram-sha-256\n"
               "host all all 127.0.0.1/32 scram-sha-256\n";
    }
    // -k puts the socket in the cluster folder, which is why conninfo uses folder_ as the host
    // when tcp is false.
    const std::string options = "-k " + folder_ + " -p " + std::to_string(port_) +
                                " -c listen_addresses=127.0.0.1 -c fsync=off"
                                " -c synchronous_commit=off -c full_page_writes=off"
                                " -c max_connections=60";
    // The options are kept in a file so that resume, after a pause, starts the cluster with the
    // same socket, port and settings.
    std::ofstream(folder_ + "/options") << options;
    if (!resume()) return false;
    // Runs against the built-in postgres database, because corvane does not exist until this
    // statement succeeds.
    if (!exec("CREATE DATABASE corvane", "postgres")) return false;
    return true;
}

bool PrivatePostgres::resume() {
    std::ifstream in(folder_ + "/options");
    const std::string options((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // -w makes pg_ctl wait up to 60 seconds for the server to accept connections, so running_ is
    // true only for a server that is ready.
    running_ = run(bin_ + "/pg_ctl -w -t 60 -D " + Quote(folder_ + "/data") + " -l " +
                   Quote(folder_ + "/server.log") + " -o " + Quote(options) + " start");
    return running_;
}

bool PrivatePostgres::pause() {
    if (!running_) return true;
    // running_ is cleared before the stop runs, so a failed stop still leaves the object marked as
    // not running.
    running_ = false;
    return run(bin_ + "/pg_ctl -w -D " + Quote(folder_ + "/data") + " -m fast stop");
}

void PrivatePostgres::stop() {
    // An empty folder_ means there is nothing to clean up, so a second stop does nothing.
    if (folder_.empty()) return;
    pause();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during the program's teardown.
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
}

std::string PrivatePostgres::conninfo(const std::string& database, const std::string& user,
                                      bool tcp) const {
    // libpq reads a host that starts with a slash as a socket folder. For example, the defaults
    // with port 5433 give "host=<folder> port=5433 dbname=corvane user=admin".
    return std::string("host=") + (tcp ? "127.0.0.1" : folder_) + " port=" + std::to_string(port_) +
           " dbname=" + database + " user=" + user;
}

bool PrivatePostgres::exec(const std::string& sql, const std::string& database) {
    try {
        pqxx::connection c(conninfo(database));
        // A nontransaction sends each statement without BEGIN, which CREATE DATABASE needs because
        // PostgreSQL refuses it inside a transaction block.
        pqxx::nontransaction t(c);
        t.exec(sql);
        return true;
    } catch (const std::exception& e) {
        error_ = e.what();
        return false;
    }
}

bool PrivatePostgres::createUser(const std::string& name, const std::string& password,
                                 const std::string& inRole) {
    // Only the password is quoted; name and inRole go into the SQL as written, so they must be
    // plain role names.
    return exec("CREATE ROLE " + name + " LOGIN PASSWORD " + Quote(password) + " IN ROLE " +
                inRole);
}

}  // namespace corvane::test
