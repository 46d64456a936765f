// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace corvane::test {

// Runs the program with only the standard input text set; every other CliStreams field keeps its
// default: pipes, no signal setup, no size limit, the test's own user.
CliRun RunCli(const std::vector<std::string>& args, const std::string& input) {
    CliStreams streams;
    streams.input = input;
    return RunCliWith(args, streams);
}

// Forks and sets up the child's descriptors, signals, limits and user, then execs the program.
// Meanwhile the parent drains standard output and error and feeds the input text from one poll
// loop, so neither side stalls on a full pipe while the other waits.
CliRun RunCliWith(const std::vector<std::string>& args, const CliStreams& streams) {
    const std::string& input = streams.input;
    // A program that stops reading its input early must not take the test down with it: the
    // write below then fails with EPIPE instead.
    static const bool kPipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)kPipeSignalIgnored;
    // Each pair is [read end, write end]. The child reads in[0] and writes out[1] and err[1]; the
    // parent uses the other three.
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);  // the program gets the usual disposition
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // After dup2 the originals are closed. A write end left open in the child would keep the
        // parent's reads from ever seeing end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        // Closes the standard descriptor first so that open reuses its number. For out
        // "/dev/full", close(1) makes open return 1 and no dup2 is needed. If open fails, the
        // descriptor stays closed.
        const auto redirect = [](const std::string& where, int fd, int flags) {
            if (where.empty()) return;
            close(fd);
            if (where == kClosed) return;
            const int opened = open(where.c_str(), flags);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        };
        redirect(streams.in, 0, O_RDONLY);
        redirect(streams.out, 1, O_WRONLY | O_NOCTTY);
        // Ignored dispositions survive execv, so the program starts with these signals ignored.
        for (const int s : streams.ignoredSignals) std::signal(s, SIG_IGN);
        if (streams.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(streams.fileSizeLimit),
                               static_cast<rlim_t>(streams.fileSizeLimit)};
            // Exit 126 marks a setup step that failed before the program ran.
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        // Only root can switch users. Groups and group id are set before setuid, because after
        // setuid the process can no longer change them.
        if (streams.user >= 0 && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(streams.user)) != 0 ||
                setuid(static_cast<uid_t>(streams.user)) != 0)
                _exit(126);
        }
        if (!streams.pendingSignals.empty()) {
            sigset_t set;
            sigemptyset(&set);
            for (const int s : streams.pendingSignals) sigaddset(&set, s);
            // Blocking first makes each raise leave its signal pending instead of delivered. Both
            // the blocked mask and the pending signals carry across execv.
            sigprocmask(SIG_BLOCK, &set, nullptr);
            for (const int s : streams.pendingSignals) raise(s);
        }
        std::vector<char*> argv;
        std::string program = CORVANE_CLI_PATH;
        argv.push_back(program.data());
        // execv takes non-const char*, so the arguments are copied into strings the child owns.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only if execv failed. _exit keeps the child from running the test's exit
        // handlers or flushing its buffers.
        _exit(127);
    }
    // The parent closes the child's ends so that a read returns 0 once the child has closed its
    // side or exited.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    std::size_t written = 0;
    CliRun run;
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // With no input the pipe is closed at once, so the program sees end of file. A negative fd
    // makes poll skip that entry.
    if (input.empty()) {
        close(in[1]);
        fds[2].fd = -1;
    }
    // Counts the output pipes still open. The loop runs until both are drained and the input side
    // is finished.
    int open = 2;
    while (open > 0 || fds[2].fd >= 0) {
        // Gives up after 30 seconds without any event, or on a poll error.
        if (poll(fds, 3, 30000) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP alone is reason enough to read: the read then returns 0 and the pipe is
            // closed.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                char buf[4096];
                const ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                } else {
                    (i == 0 ? run.out : run.err).append(buf, static_cast<std::size_t>(n));
                }
            }
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR))) {
            const ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // A failed write, such as EPIPE once the program has exited or closed its input, ends
            // the input the same way as writing all of it.
            if (n <= 0 || written == input.size()) {
                close(in[1]);
                fds[2].fd = -1;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by a signal gets status -1, the same as a CliRun that never ran.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

CliRun RunCliOnTerminal(const std::vector<std::string>& args) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0) close(master);
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    CliStreams streams;
    // The child opens the terminal's slave side by this path as its standard output.
    streams.out = ptsname(master);
    // The terminal holds only a few kilobytes: read it while the program writes.
    std::string received;
    std::atomic<bool> done{false};
    // Drains the master concurrently, because RunCliWith blocks until the program exits and the
    // program would stall on a full terminal. received is read only after join, so it needs no
    // lock.
    std::thread reader([&] {
        char buf[4096];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            const int ready = poll(&p, 1, 50);
            if (ready > 0 && (p.revents & POLLIN)) {
                const ssize_t n = read(master, buf, sizeof buf);
                if (n > 0) {
                    received.append(buf, static_cast<std::size_t>(n));
                    continue;
                }
            }
            // Once the program has gone, the terminal reports a hang-up with nothing to read.
            if (done.load()) return;
            // A short sleep keeps a repeated hang-up from spinning the loop.
            if (ready > 0) usleep(2000);  // a hang-up before the program has opened it
        }
    });
    CliRun run = RunCliWith(args, streams);
    // Set only after RunCliWith has waited for the program. The thread keeps reading while data
    // remains and stops at the first empty poll.
    done = true;
    reader.join();
    close(master);
    // RunCliWith's own out is empty here, because standard output went to the terminal.
    run.out = received;
    return run;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder with access for its owner only.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
    // A missing or unreadable file yields an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Failures go unreported; tests notice them through what they read back.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace corvane::test
