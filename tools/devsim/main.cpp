// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-devsim: a pseudo-terminal that behaves like the USB programming tool or, with
// --reader, like the serial key reader. For tests, demonstrations and training without a tool.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/version.h"
#include "keyimage/file_io.h"
#include "keyimage/key_image.h"
#include "link/packets.h"
#include "reader_wire.h"

namespace {

using Clock = std::chrono::steady_clock;
using corvane::Bytes;

// 9600 baud, 8 data bits, no parity, 1 stop bit: 10 bit times per byte.
constexpr auto kByteTime = std::chrono::nanoseconds(10'000'000'000LL / 9600);

volatile sig_atomic_t gStop = 0;
void OnSignal(int) {
    gStop = 1;
}

const char* kUsage =
    "Usage: corvane-devsim [OPTIONS]\n"
    "Opens a pseudo-terminal, prints its path on the first line and answers on it like the\n"
    "USB programming tool (or the serial key reader with --reader).\n\n"
    "Options:\n"
    "  --reader                 emulate the serial key reader instead of the tool\n"
    "  --link PATH              also make PATH a symbolic link to the terminal\n"
    "  --key FILE               keep the key's 512 bytes in FILE (created blank when missing)\n"
    "  --no-key                 start with no key inserted\n"
    "  --firmware-version N     firmware version byte (default 0x12)\n"
    "  --firmware-revision N    firmware revision byte (default 0x34)\n"
    "  --status-flags N         status flags byte sent instead of 0x01 / 0x00\n"
    "  --timing                 take as long as 9600 baud 8N1 takes on the wire\n"
    "  --silent KIND:N          give no answer to the N-th request of KIND\n"
    "  --bad-crc KIND:N         answer the N-th request of KIND with a wrong check value\n"
    "  --junk KIND:N[:COUNT]    send COUNT (default 3) junk bytes before that answer\n"
    "  --junk-after KIND:N[:COUNT]  send COUNT (default 3) junk bytes after that answer\n"
    "  --unplug-at KIND:N       vanish like an unplugged USB device at that request\n"
    "  --code KIND:BLOCK:CODE   answer every request of KIND (read or write) for BLOCK with\n"
    "                           response CODE; the reader's whole-key result with BLOCK 0\n"
    "  --control FIFO           also take commands from the named pipe FIFO (made when\n"
    "                           missing, removed at exit if made here)\n"
    "  --verbose                log requests on standard error\n"
    "  --help                   show this help and exit\n"
    "  --version                show the version and exit\n"
    "KIND is status, read or write (and hello on the reader). Requests are counted from 1,\n"
    "resends included.\n\n"
    "Commands, one a line: insert, remove, unplug, quit. They are read from the --control pipe\n"
    "(echo remove > FIFO) and from standard input when that is a pipe or a file, or a terminal\n"
    "while the simulator runs in the foreground; in the background (corvane-devsim ... &) it\n"
    "leaves the terminal to the shell.\n\n"
    "Programs reach the terminal by its path: corvane-cli --device PATH, or a port number whose\n"
    "settings value port/pathN names PATH (use --link for a path that stays the same).\n"
    "\"fail silent\", \"fail crc\" or \"fail keyerror\" on standard input spoils the next read or\n"
    "write answer (and its resend): no answer, a wrong check value, or a key that fails.\n";

enum class Kind { Hello, Status, Read, Write };

std::optional<Kind> KindOf(const std::string& text) {
    if (text == "hello") return Kind::Hello;
    if (text == "status") return Kind::Status;
    if (text == "read") return Kind::Read;
    if (text == "write") return Kind::Write;
    return std::nullopt;
}

struct FaultKey {
    Kind kind;
    long n;
    bool operator<(const FaultKey& o) const { return kind != o.kind ? kind < o.kind : n < o.n; }
};

struct Options {
    bool reader = false;
    std::string link;
    std::string keyFile;
    std::string controlPipe;
    bool keyInserted = true;
    std::uint8_t version = 0x12;
    std::uint8_t revision = 0x34;
    std::optional<std::uint8_t> statusFlags;
    bool timing = false;
    bool verbose = false;
    std::map<FaultKey, int> silent, badCrc, unplug;
    std::map<FaultKey, int> junk, junkAfter;  // value: junk byte count
    std::map<std::pair<Kind, int>, std::uint8_t> codes;
};

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return parts;
}

// Decimal, or hexadecimal with 0x; anything else, or a value outside min..max, is refused.
bool ParseNumber(const std::string& text, long& value, long min, long max) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 0);
    return errno == 0 && end != nullptr && *end == '\0' && value >= min && value <= max;
}

// Request numbers and junk counts: generous for any test, small enough to stay harmless.
constexpr long kMaxRequestNumber = 1000000;
constexpr long kMaxJunkBytes = 4096;

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::cerr << "corvane-devsim: " << a << " needs a value\n";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto byteValue = [&](std::uint8_t& out) {
            std::string text;
            long v = 0;
            if (!next(text) || !ParseNumber(text, v, 0, 255)) {
                std::cerr << "corvane-devsim: " << a << " takes a byte value\n";
                return false;
            }
            out = static_cast<std::uint8_t>(v);
            return true;
        };
        auto fault = [&](std::map<FaultKey, int>& into, bool withCount) {
            std::string text;
            if (!next(text)) return false;
            const auto parts = Split(text);
            long n = 0, count = 3;
            const auto kind = parts.empty() ? std::nullopt : KindOf(parts[0]);
            if (!kind || parts.size() < 2 || parts.size() > (withCount ? 3u : 2u) ||
                !ParseNumber(parts[1], n, 1, kMaxRequestNumber) ||
                (parts.size() == 3 && !ParseNumber(parts[2], count, 1, kMaxJunkBytes))) {
                std::cerr << "corvane-devsim: bad value '" << text << "' for " << a << '\n';
                return false;
            }
            into[{*kind, n}] = static_cast<int>(count);
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(std::cout.flush() ? 0 : 1);
        } else if (a == "--version") {
            std::cout << "corvane-devsim (" << corvane::kProductName << ") "
                      << corvane::kVersionMajor << '.' << corvane::kVersionMinor << '.'
                      << corvane::kVersionRevision << '\n';
            std::exit(std::cout.flush() ? 0 : 1);
        } else if (a == "--control") {
            if (!next(options.controlPipe)) return false;
        } else if (a == "--reader") {
            options.reader = true;
        } else if (a == "--link") {
            if (!next(options.link)) return false;
        } else if (a == "--key") {
            if (!next(options.keyFile)) return false;
        } else if (a == "--no-key") {
            options.keyInserted = false;
        } else if (a == "--firmware-version") {
            if (!byteValue(options.version)) return false;
        } else if (a == "--firmware-revision") {
            if (!byteValue(options.revision)) return false;
        } else if (a == "--status-flags") {
            std::uint8_t v = 0;
            if (!byteValue(v)) return false;
            options.statusFlags = v;
        } else if (a == "--timing") {
            options.timing = true;
        } else if (a == "--verbose") {
            options.verbose = true;
        } else if (a == "--silent") {
            if (!fault(options.silent, false)) return false;
        } else if (a == "--bad-crc") {
            if (!fault(options.badCrc, false)) return false;
        } else if (a == "--unplug-at") {
            if (!fault(options.unplug, false)) return false;
        } else if (a == "--junk") {
            if (!fault(options.junk, true)) return false;
        } else if (a == "--junk-after") {
            if (!fault(options.junkAfter, true)) return false;
        } else if (a == "--code") {
            std::string text;
            if (!next(text)) return false;
            const auto parts = Split(text);
            long block = 0, code = 0;
            const auto kind = parts.empty() ? std::nullopt : KindOf(parts[0]);
            if (!kind || (*kind != Kind::Read && *kind != Kind::Write) || parts.size() != 3 ||
                !ParseNumber(parts[1], block, 0, 255) || !ParseNumber(parts[2], code, 0, 255)) {
                std::cerr << "corvane-devsim: bad value '" << text << "' for --code\n";
                return false;
            }
            options.codes[{*kind, static_cast<int>(block)}] = static_cast<std::uint8_t>(code);
        } else {
            std::cerr << "corvane-devsim: unknown option '" << a << "'\n" << kUsage;
            return false;
        }
    }
    return true;
}

class Simulator {
  public:
    explicit Simulator(Options options) : options_(std::move(options)) {
        key_.fill(0xFF);
        keyInserted_ = options_.keyInserted;
    }

    bool loadKey() {
        if (options_.keyFile.empty()) return true;
        struct stat st {};
        if (stat(options_.keyFile.c_str(), &st) != 0 && errno == ENOENT) return saveKey();
        const corvane::FileRead file = corvane::ReadRegularFile(options_.keyFile, key_.size());
        if (!file.error.empty()) {
            std::cerr << "corvane-devsim: " << file.error << '\n';
            return false;
        }
        if (file.bytes.size() != key_.size()) {
            std::cerr << "corvane-devsim: " << options_.keyFile << " holds less than 512 bytes\n";
            return false;
        }
        std::copy(file.bytes.begin(), file.bytes.end(), key_.begin());
        return true;
    }

    bool openTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            std::perror("corvane-devsim: pseudo-terminal");
            return false;
        }
        const char* name = ptsname(master_);
        if (name == nullptr) return false;
        slavePath_ = name;
        // Holding the slave open keeps the terminal alive while no client is attached, so
        // clients can come and go without the master seeing a hang-up.
        slave_ = open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0) {
            std::perror("corvane-devsim: slave");
            return false;
        }
        // The simulator's own slave keeps the terminal's exclusive mode (TIOCEXCL, which a
        // client sets) alive after the client has gone; a client that was killed never clears
        // it, and every later open would fail with "Device or resource busy". The opens and
        // closes of the slave by others are counted, and the mode is cleared when the last one
        // is closed.
        watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ >= 0 && inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE) < 0) {
            close(watch_);
            watch_ = -1;
        }
        termios tio{};
        tcgetattr(slave_, &tio);
        cfmakeraw(&tio);
        cfsetispeed(&tio, B9600);
        cfsetospeed(&tio, B9600);
        tcsetattr(slave_, TCSANOW, &tio);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        if (!options_.link.empty()) {
            unlink(options_.link.c_str());
            if (symlink(name, options_.link.c_str()) != 0) {
                std::perror("corvane-devsim: --link");
                return false;
            }
        }
        return true;
    }

    const std::string& path() const { return slavePath_; }
    // Leaves nothing behind (link, pipe) when the start failed half-way.
    void cleanupAfterFailedStart() { cleanup(); }

    int run() {
        try {
            return serve();
        } catch (const std::exception& e) {
            // Never leave the link behind pointing at a terminal that is gone.
            cleanup();
            std::cerr << "corvane-devsim: " << e.what() << '\n';
            return 1;
        }
    }

    // The --control pipe: made when missing (and then removed at exit); anything else at
    // that path is refused rather than read from or replaced.
    bool openControlPipe() {
        const std::string& path = options_.controlPipe;
        if (path.empty()) return true;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT || mkfifo(path.c_str(), 0600) != 0) {
                std::perror(("corvane-devsim: " + path).c_str());
                return false;
            }
            madePipe_ = true;
        } else if (!S_ISFIFO(st.st_mode)) {
            std::cerr << "corvane-devsim: " << path << " exists and is not a named pipe\n";
            return false;
        }
        // Open for reading and writing: the pipe then never reports end-of-file when a writer
        // (echo insert > FIFO) closes, and opening does not wait for a first writer.
        control_.fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (control_.fd < 0) {
            std::perror(("corvane-devsim: " + path).c_str());
            if (madePipe_) unlink(path.c_str());
            madePipe_ = false;
            return false;
        }
        return true;
    }

    int serve() {
        stdin_.fd = 0;
        const bool stdinTerminal = isatty(0) == 1;
        while (!gStop && !quit_) {
            // A terminal is read only while the simulator is in its foreground: a background
            // job that reads it is stopped by the shell (SIGTTIN), and the typed lines are the
            // shell's. Whether we are in the foreground can change at any time (fg, bg), so a
            // terminal we may not read is looked at again a few times a second.
            bool readStdin = stdin_.fd >= 0;
            if (readStdin && stdinTerminal) {
                const pid_t foreground = tcgetpgrp(0);
                if (foreground < 0) {
                    stdin_.fd = -1;  // the terminal is gone
                    readStdin = false;
                } else {
                    readStdin = foreground == getpgrp();
                }
            }
            pollfd fds[4] = {{readStdin ? 0 : -1, POLLIN, 0},
                             {master_, POLLIN, 0},
                             {control_.fd, POLLIN, 0},
                             {watch_, POLLIN, 0}};
            auto wait = std::chrono::nanoseconds::max();
            if (!outgoing_.empty()) {
                wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::max(Clock::duration::zero(), outgoing_.front().due - Clock::now()));
            }
            if (stdin_.fd >= 0 && stdinTerminal && !readStdin) {
                wait = std::min<std::chrono::nanoseconds>(wait, std::chrono::milliseconds(200));
            }
            timespec timeout{};
            timespec* timeoutPtr = nullptr;
            if (wait != std::chrono::nanoseconds::max()) {
                timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
                timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
                timeoutPtr = &timeout;
            }
            const int ready = ppoll(fds, 4, timeoutPtr, nullptr);
            if (ready < 0) {
                if (errno == EINTR) continue;
                std::perror("corvane-devsim: poll");
                return 1;
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) readCommands(stdin_);
            if (fds[2].revents & POLLIN) readCommands(control_);
            if (master_ >= 0 && (fds[1].revents & POLLIN)) receive();
            if (fds[3].revents & POLLIN) clientOpensAndCloses();
            flushDue();
        }
        cleanup();
        return 0;
    }

  private:
    struct Outgoing {
        Clock::time_point due;
        Bytes bytes;
    };

    // A source of command lines: standard input or the --control pipe.
    struct CommandInput {
        int fd = -1;
        std::string pending;  // a line not yet ended
    };

    // Reads what is there and runs every whole line. End of input closes the source: without
    // it the simulator runs until it is told to quit or is signalled.
    void readCommands(CommandInput& in) {
        char buffer[256];
        const ssize_t n = read(in.fd, buffer, sizeof buffer);
        if (n < 0) {
            // EIO: a terminal read from the background; EAGAIN: the pipe had nothing after all.
            if (errno != EINTR && errno != EAGAIN && errno != EIO) in.fd = -1;
            return;
        }
        if (n == 0) {
            in.fd = -1;
            return;
        }
        in.pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t newline;
        // Lines after quit are left alone: on a shared terminal they are typed for the shell.
        while (!quit_ && (newline = in.pending.find('\n')) != std::string::npos) {
            command(in.pending.substr(0, newline));
            in.pending.erase(0, newline + 1);
        }
        // A line longer than any command is no command.
        if (in.pending.size() > 256) in.pending.clear();
    }

    void say(const std::string& line) { std::cout << line << std::endl; }

    // Runs one command line, from whichever source. A new command is one more branch here;
    // `verb` is the first word, `argument` the rest of the line.
    void command(std::string line) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        const std::size_t blank = line.find(' ');
        const std::string verb = line.substr(0, blank);
        const std::string argument = blank == std::string::npos
                                         ? std::string()
                                         : line.substr(line.find_first_not_of(' ', blank));
        if (!argument.empty() &&
            (verb == "insert" || verb == "remove" || verb == "unplug" || verb == "quit")) {
            say("command " + verb + " takes no argument");
        } else if (verb == "insert") {
            keyInserted_ = true;
            say("inserted");
        } else if (verb == "remove") {
            keyInserted_ = false;
            say("removed");
        } else if (verb == "unplug") {
            unplug();
        } else if (verb == "quit") {
            quit_ = true;
        } else if (line == "fail silent" || line == "fail crc" || line == "fail keyerror") {
            // The fault spoils the next read or write answer. A lost or garbled answer is
            // sent again by the program, so the resend fails too: the operation fails the
            // way it would with a faulty tool. A key error stops a transfer at once.
            nextFault_ = line.substr(5);
            nextFaultAnswers_ = nextFault_ == "keyerror" ? 1 : 2;
            say("next answer fails: " + nextFault_);
        } else if (!line.empty()) {
            say("unknown command: " + line +
                " (insert, remove, unplug, fail silent|crc|keyerror, quit)");
        }
    }

    // Counts the clients' opens and closes of the slave; with the last one closed, whatever
    // mode a client left behind on the terminal goes with it.
    void clientOpensAndCloses() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(watch_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN) ++clientOpens_;
                if ((event->mask & IN_CLOSE) && clientOpens_ > 0 && --clientOpens_ == 0 &&
                    slave_ >= 0)
                    ioctl(slave_, TIOCNXCL);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    void unplug() {
        if (master_ >= 0) {
            // Closing both ends makes the client's port fail the way a vanished USB device does.
            close(master_);
            close(slave_);
            master_ = slave_ = -1;
            closeWatch();
            if (!options_.link.empty()) unlink(options_.link.c_str());
            outgoing_.clear();
            input_.clear();
        }
        say("unplugged");
    }

    void closeWatch() {
        if (watch_ >= 0) close(watch_);
        watch_ = -1;
        clientOpens_ = 0;
    }

    void cleanup() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
        master_ = slave_ = -1;
        closeWatch();
        if (!options_.link.empty()) unlink(options_.link.c_str());
        if (control_.fd >= 0) close(control_.fd);
        control_.fd = -1;
        if (madePipe_) unlink(options_.controlPipe.c_str());
        madePipe_ = false;
    }

    // Replaces the key file as a whole, so a simulator stopped at any moment leaves either the
    // old key or the new one, never a short file.
    bool saveKey() {
        if (options_.keyFile.empty()) return true;
        const std::string error =
            corvane::WriteOutputFile(options_.keyFile, key_.data(), key_.size());
        if (!error.empty()) std::cerr << "corvane-devsim: " << error << '\n';
        return error.empty();
    }

    void receive() {
        std::uint8_t buffer[1024];
        while (true) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            if (input_.empty()) requestStart_ = Clock::now();
            input_.insert(input_.end(), buffer, buffer + n);
        }
        while (!input_.empty() && master_ >= 0) {
            const std::size_t used = options_.reader ? takeReaderRequest() : takeToolRequest();
            if (used == 0 || master_ < 0) break;
            input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(used));
            requestStart_ = Clock::now();
        }
    }

    // Decides what happens to the n-th request of a kind: silence, unplug, or an answer that
    // may be spoilt. Returns false when nothing is to be sent.
    bool prepare(Kind kind, Bytes& answer, std::size_t requestLength) {
        static const char* const kNames[] = {"hello", "status", "read", "write"};
        const long n = ++counts_[kind];
        const FaultKey key{kind, n};
        if (options_.verbose) {
            // One line per request with its bytes, so a test can check what went over the wire.
            std::cerr << kNames[static_cast<int>(kind)] << " #" << n << ':';
            char hex[4];
            for (std::size_t i = 0; i < requestLength; ++i) {
                std::snprintf(hex, sizeof hex, " %02X", input_[i]);
                std::cerr << hex;
            }
            std::cerr << std::endl;
        }
        if (options_.unplug.count(key)) {
            unplug();
            return false;
        }
        if (options_.silent.count(key)) return false;
        if (options_.badCrc.count(key)) answer.back() ^= 0x5A;
        if (nextFaultAnswers_ > 0 && (kind == Kind::Read || kind == Kind::Write)) {
            const std::string fault = nextFault_;
            if (--nextFaultAnswers_ == 0) say("fault used: " + fault);
            if (fault == "silent") return false;
            if (fault == "crc") answer.back() ^= 0x5A;
            if (fault == "keyerror") answer = KeyErrorAnswer(kind, answer);
        }
        if (const auto it = options_.junk.find(key); it != options_.junk.end()) {
            answer.insert(answer.begin(), static_cast<std::size_t>(it->second), 0xA5);
        }
        if (const auto it = options_.junkAfter.find(key); it != options_.junkAfter.end()) {
            answer.insert(answer.end(), static_cast<std::size_t>(it->second), 0xA5);
        }
        auto due = Clock::now();
        if (options_.timing) {
            due = requestStart_ + kByteTime * static_cast<long>(requestLength + answer.size());
        }
        outgoing_.push_back({due, std::move(answer)});
        return true;
    }

    // The answer of a key that fails the operation: response code 3 from the tool, result 5
    // (read) or 6 (write) from the reader.
    Bytes KeyErrorAnswer(Kind kind, const Bytes& answer) const {
        if (options_.reader) {
            return dkwire::Response(static_cast<std::uint8_t>(answer[1] & ~dkwire::kResponseFlag),
                                    kind == Kind::Read ? 5 : 6, nullptr, 0);
        }
        return kind == Kind::Read ? corvane::ReadBlockResponse(3, nullptr)
                                  : corvane::WriteBlockResponse(3);
    }

    std::size_t takeToolRequest() {
        const corvane::ParsedRequest request =
            corvane::ParseToolRequest(input_.data(), input_.size());
        using State = corvane::ParsedRequest::State;
        if (request.state == State::Incomplete) return 0;
        if (request.state == State::Invalid) return request.length;  // the tool drops it
        const int block = request.block;
        const bool validBlock = block >= 0 && block < corvane::kBlockCount;
        Bytes answer;
        Kind kind = Kind::Status;
        switch (request.command) {
            case corvane::ToolCommand::Status: {
                const std::uint8_t flags =
                    options_.statusFlags ? *options_.statusFlags : (keyInserted_ ? 0x01 : 0x00);
                answer = corvane::StatusResponse(options_.version, options_.revision, flags);
                break;
            }
            case corvane::ToolCommand::ReadBlock: {
                kind = Kind::Read;
                std::uint8_t code = !keyInserted_ ? 2 : validBlock ? 1 : 4;
                if (const auto it = options_.codes.find({kind, block}); it != options_.codes.end())
                    code = it->second;
                const std::uint8_t* data =
                    validBlock ? key_.data() + static_cast<std::size_t>(block) * corvane::kBlockSize
                               : nullptr;
                answer = corvane::ReadBlockResponse(code, code == 1 ? data : nullptr);
                break;
            }
            case corvane::ToolCommand::WriteBlock: {
                kind = Kind::Write;
                std::uint8_t code = !keyInserted_ ? 2 : validBlock ? 1 : 4;
                if (const auto it = options_.codes.find({kind, block}); it != options_.codes.end())
                    code = it->second;
                if (code == 1 && validBlock) {
                    std::copy(request.data, request.data + corvane::kBlockSize,
                              key_.begin() + static_cast<std::ptrdiff_t>(block) * 32);
                    saveKey();
                }
                answer = corvane::WriteBlockResponse(code);
                break;
            }
        }
        prepare(kind, answer, request.length);
        return request.length;
    }

    std::size_t takeReaderRequest() {
        if (input_[0] != dkwire::kSync) return 1;
        const std::size_t length =
            dkwire::FrameLength(input_.data(), input_.size(), dkwire::kRequestHeader);
        if (length == 0 || input_.size() < length) return 0;
        if (!dkwire::FrameAccepted(input_.data(), length)) return length;
        const std::uint8_t commandByte = input_[1];
        const std::size_t payload = length - dkwire::kRequestHeader - dkwire::kCrcBytes;
        Bytes answer;
        Kind kind = Kind::Hello;
        switch (commandByte) {
            case dkwire::kHello: {
                const std::uint8_t hello[] = {'D', 'K', 'R', 'D', dkwire::kProtocolVersion};
                answer = dkwire::Response(commandByte, 0, hello, sizeof hello);
                break;
            }
            case dkwire::kPresence:
                kind = Kind::Status;
                answer = dkwire::Response(commandByte, keyInserted_ ? 0 : 7, nullptr, 0);
                break;
            case dkwire::kRead: {
                kind = Kind::Read;
                std::uint8_t result = keyInserted_ ? 0 : 7;
                if (const auto it = options_.codes.find({kind, 0}); it != options_.codes.end())
                    result = it->second;
                answer = result == 0 ? dkwire::Response(commandByte, 0, key_.data(), key_.size())
                                     : dkwire::Response(commandByte, result, nullptr, 0);
                break;
            }
            case dkwire::kWrite: {
                kind = Kind::Write;
                std::uint8_t result = keyInserted_ ? 0 : 7;
                if (const auto it = options_.codes.find({kind, 0}); it != options_.codes.end())
                    result = it->second;
                if (payload != dkwire::kKeyBytes) result = 3;
                if (result == 0) {
                    std::copy(input_.begin() + dkwire::kRequestHeader,
                              input_.begin() + dkwire::kRequestHeader + 512, key_.begin());
                    saveKey();
                }
                answer = dkwire::Response(commandByte, result, nullptr, 0);
                break;
            }
            default:
                answer = dkwire::Response(commandByte, 10, nullptr, 0);
                break;
        }
        prepare(kind, answer, length);
        return length;
    }

    void flushDue() {
        const auto now = Clock::now();
        while (!outgoing_.empty() && outgoing_.front().due <= now && master_ >= 0) {
            const Bytes& bytes = outgoing_.front().bytes;
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    if (errno == EAGAIN) {
                        pollfd p{master_, POLLOUT, 0};
                        poll(&p, 1, 100);
                        continue;
                    }
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            outgoing_.pop_front();
        }
    }

    Options options_;
    corvane::KeyImage key_{};
    bool keyInserted_ = true;
    bool quit_ = false;
    CommandInput stdin_;
    CommandInput control_;
    bool madePipe_ = false;
    int master_ = -1;
    int slave_ = -1;
    int watch_ = -1;       // inotify on the slave's name
    int clientOpens_ = 0;  // the slave's opens by clients not yet closed
    std::string slavePath_;
    Bytes input_;
    Clock::time_point requestStart_{};
    std::deque<Outgoing> outgoing_;
    std::map<Kind, long> counts_;
    std::string nextFault_;  // set at run time by "fail ..."
    int nextFaultAnswers_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 64;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Never stopped for touching the terminal from the background: a read there fails (and is
    // not made), output goes through.
    signal(SIGTTIN, SIG_IGN);
    signal(SIGTTOU, SIG_IGN);

    Simulator simulator(options);
    if (!simulator.loadKey() || !simulator.openTerminal() || !simulator.openControlPipe()) {
        simulator.cleanupAfterFailedStart();
        return 1;
    }
    std::cout << simulator.path() << std::endl;
    return simulator.run();
}
