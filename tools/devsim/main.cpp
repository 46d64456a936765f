// corvane-devsim: a pseudo-terminal that behaves like the USB programming tool or, with
// --reader, like the serial key reader. For tests, demonstrations and training without a tool.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <stdlib.h>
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
    "  --verbose                log requests on standard error\n"
    "KIND is status, read or write (and hello on the reader). Requests are counted from 1,\n"
    "resends included. Standard input takes: insert, remove, unplug, quit.\n\n"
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
            std::exit(0);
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

    int serve() {
        bool stdinOpen = true;
        std::string control;
        while (!gStop && !quit_) {
            pollfd fds[2] = {{stdinOpen ? 0 : -1, POLLIN, 0}, {master_, POLLIN, 0}};
            timespec timeout{};
            timespec* timeoutPtr = nullptr;
            if (!outgoing_.empty()) {
                const auto wait =
                    std::max(Clock::duration::zero(), outgoing_.front().due - Clock::now());
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
                timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
                timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
                timeoutPtr = &timeout;
            }
            const int ready = ppoll(fds, 2, timeoutPtr, nullptr);
            if (ready < 0) {
                if (errno == EINTR) continue;
                std::perror("corvane-devsim: poll");
                return 1;
            }
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                char buffer[256];
                const ssize_t n = read(0, buffer, sizeof buffer);
                if (n <= 0) {
                    // Without a controlling input the simulator runs until it is signalled.
                    stdinOpen = false;
                } else {
                    control.append(buffer, static_cast<std::size_t>(n));
                    std::size_t newline;
                    while ((newline = control.find('\n')) != std::string::npos) {
                        command(control.substr(0, newline));
                        control.erase(0, newline + 1);
                    }
                    // A line longer than any command is no command.
                    if (control.size() > 256) control.clear();
                }
            }
            if (master_ >= 0 && (fds[1].revents & POLLIN)) receive();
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

    void say(const std::string& line) { std::cout << line << std::endl; }

    void command(std::string line) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line == "insert") {
            keyInserted_ = true;
            say("inserted");
        } else if (line == "remove") {
            keyInserted_ = false;
            say("removed");
        } else if (line == "unplug") {
            unplug();
        } else if (line == "quit") {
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

    void unplug() {
        if (master_ >= 0) {
            // Closing both ends makes the client's port fail the way a vanished USB device does.
            close(master_);
            close(slave_);
            master_ = slave_ = -1;
            if (!options_.link.empty()) unlink(options_.link.c_str());
            outgoing_.clear();
            input_.clear();
        }
        say("unplugged");
    }

    void cleanup() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
        master_ = slave_ = -1;
        if (!options_.link.empty()) unlink(options_.link.c_str());
    }

    // Replaces the key file as a whole, so a simulator stopped at any moment leaves either the
    // old key or the new one, never a short file.
    bool saveKey() {
        if (options_.keyFile.empty()) return true;
        const std::string error = corvane::WriteOutputFile(options_.keyFile, key_.data(), key_.size());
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
    int master_ = -1;
    int slave_ = -1;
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

    Simulator simulator(options);
    if (!simulator.loadKey() || !simulator.openTerminal()) return 1;
    std::cout << simulator.path() << std::endl;
    return simulator.run();
}
