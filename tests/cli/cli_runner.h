// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs build/bin/corvane-cli with the arguments and the given standard input.
CliRun RunCli(const std::vector<std::string>& args, const std::string& input = {});

// Where the program's standard input and output go when not to the test's pipes.
struct CliStreams {
    // Standard input: "" the input text through a pipe, kClosed closed, else a path opened
    // for reading (a folder, too).
    std::string in;
    // Standard output: "" a pipe into CliRun::out, kClosed closed, else a path opened for
    // writing (/dev/full, a terminal).
    std::string out;
    std::string input;
    // Signals the program starts with blocked and pending, as if they had arrived the moment
    // it held them back.
    std::vector<int> pendingSignals;
    // Signals the program starts with ignored, as under nohup.
    std::vector<int> ignoredSignals;
    // The largest file the program may write (ulimit -f), in bytes; negative: no limit.
    long long fileSizeLimit = -1;
    // Run as this user (and group) when the test runs as root, so that folder permissions
    // apply; negative: as the test's user.
    int user = -1;
};
inline const std::string kClosed = "(closed)";
CliRun RunCliWith(const std::vector<std::string>& args, const CliStreams& streams);

// Runs the program with standard output on a pseudo-terminal; CliRun::out is what the terminal
// received (its line breaks as the terminal makes them: CR LF). A test without a
// pseudo-terminal fails.
CliRun RunCliOnTerminal(const std::vector<std::string>& args);

// A fresh folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace corvane::test
