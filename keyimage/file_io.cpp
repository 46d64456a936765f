// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyimage/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace corvane {

namespace {

std::string Failure(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// Writes at the file position, or at the given offset when there is one.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, int& error, off_t at = -1) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = at < 0
                              ? write(fd, data + done, size - done)
                              : pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Follows symlinks to the name they finally stand for, so the target is written and the link
// stays. A dangling link names the file it would create.
std::string FollowLinks(const std::string& path, int& error) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char target[PATH_MAX];
        const ssize_t n = readlink(current.c_str(), target, sizeof target - 1);
        if (n < 0) {
            error = errno;
            return {};
        }
        target[n] = '\0';
        if (target[0] == '/') {
            current = target;
        } else {
            const std::size_t slash = current.rfind('/');
            current = slash == std::string::npos ? std::string(target)
                                                 : current.substr(0, slash + 1) + target;
        }
    }
    error = ELOOP;
    return {};
}

// Names under /dev and /proc (/dev/stdout, /dev/fd/3, /proc/self/fd/1) stand for devices or
// for files the program already has open: they are written, never replaced.
bool IsOpenFileAlias(const std::string& path) {
    return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

std::string WriteDirectly(const std::string& shown, const std::string& path,
                          const std::uint8_t* data, std::size_t size, bool truncate) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (truncate ? O_TRUNC : 0));
    if (fd < 0) return Failure(shown, errno);
    int error = 0;
    if (!WriteAll(fd, data, size, error)) {
        close(fd);
        return Failure(shown, error);
    }
    if (close(fd) != 0) return Failure(shown, errno);
    return {};
}

// The signals whose default action ends the program and that someone else can send: a closed
// terminal, Ctrl+C or Ctrl+\\, kill, a closed pipe, a timer, the user signals, the file size and
// CPU limits.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM, SIGUSR1,
                                  SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};

// The signal another thread took while a save held them (0: none). Lock-free, so the handler
// may set it.
std::atomic<int> gCaughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void NoteSignal(int signal) {
    int none = 0;
    gCaughtSignal.compare_exchange_strong(none, signal);
}

// One save at a time holds the signals: the dispositions it sets are the whole process's.
std::mutex gSaveMutex;

// Holds back the signals that end a program while a save changes a file, so that none can
// leave a temporary file behind or a file half rewritten. A mask holds them only in the
// thread that sets it, so for the other threads of the program a handler takes them and only
// notes them. A signal that arrives meanwhile stays pending or noted; interrupted() tells the
// writer to give up, and the signal takes its usual effect once the save has put everything
// back. Signals the user ignores (nohup) or the program handles itself are left alone.
class TerminationSignalsHeld {
  public:
    TerminationSignalsHeld() : lock_(gSaveMutex) {
        sigemptyset(&held_);
        sigemptyset(&ending_);
        for (const int s : kEndingSignals) sigaddset(&held_, s);
        sigpending(&pendingBefore_);
        gCaughtSignal.store(0);
        struct sigaction note {};
        note.sa_handler = NoteSignal;
        note.sa_mask = held_;
        note.sa_flags = SA_RESTART;
        for (const int s : kEndingSignals) {
            struct sigaction old {};
            if (sigaction(s, nullptr, &old) != 0) continue;
            if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
            if (sigaction(s, &note, &previous_[s]) == 0) {
                sigaddset(&ending_, s);
                replaced_[s] = true;
            }
        }
        active_ = pthread_sigmask(SIG_BLOCK, &held_, &previousMask_) == 0;
    }
    ~TerminationSignalsHeld() {
        for (const int s : kEndingSignals)
            if (replaced_[s]) sigaction(s, &previous_[s], nullptr);
        if (active_) pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        // A signal another thread took ends the program now, as it would have without the save.
        if (const int s = gCaughtSignal.exchange(0); s != 0) raise(s);
    }
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

    // A signal that would end the program has arrived (or was waiting when the save began).
    bool interrupted() const {
        if (gCaughtSignal.load() != 0) return true;
        sigset_t pending;
        sigemptyset(&pending);
        if (!active_ || sigpending(&pending) != 0) return false;
        for (const int s : kEndingSignals)
            if (sigismember(&ending_, s) && sigismember(&pending, s)) return true;
        return false;
    }

    // A write refused for the file size limit also raised SIGXFSZ at this thread. The failure is
    // told as an error, so that signal is taken back rather than ending the program afterwards.
    void takeBackFileSizeSignal() const {
        if (!active_ || sigismember(&pendingBefore_, SIGXFSZ)) return;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, SIGXFSZ);
        const timespec now{0, 0};
        sigtimedwait(&one, nullptr, &now);
    }

  private:
    std::lock_guard<std::mutex> lock_;
    sigset_t held_{};
    sigset_t ending_{};
    sigset_t previousMask_{};
    sigset_t pendingBefore_{};
    struct sigaction previous_[NSIG] {};
    bool replaced_[NSIG] = {};
    bool active_ = false;
};

// Writes over an existing file whose folder takes no new files. The file is never truncated
// first: room for the new length is claimed before any byte changes, and a write that fails
// part way puts the old contents back from memory.
std::string WriteInPlace(const std::string& shown, const std::string& target,
                         const std::uint8_t* data, std::size_t size,
                         const TerminationSignalsHeld& held) {
    const std::string untouched = "; not written, the file was left as it was";
    const int fd = open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Failure(shown, errno) + untouched;
    auto refuse = [&](int err) {
        close(fd);
        return Failure(shown, err) + untouched;
    };
    struct stat st {};
    if (fstat(fd, &st) != 0) return refuse(errno);
    std::vector<std::uint8_t> old(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < old.size()) {
        const ssize_t n = pread(fd, old.data() + got, old.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    old.resize(got);
    if (size > old.size()) {
        const int err = posix_fallocate(fd, 0, static_cast<off_t>(size));
        if (err != 0) {
            if (err == EFBIG) held.takeBackFileSizeSignal();
            // A failed claim may have lengthened the file; its bytes are still the old ones.
            [[maybe_unused]] const int cut = ftruncate(fd, static_cast<off_t>(old.size()));
            return refuse(err);
        }
    }
    if (held.interrupted()) {
        [[maybe_unused]] const int cut = ftruncate(fd, static_cast<off_t>(old.size()));
        close(fd);
        return shown + ": interrupted by a signal; not written";
    }
    std::size_t done = 0;
    int error = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (error == 0 && size < old.size() && ftruncate(fd, static_cast<off_t>(size)) != 0)
        error = errno;
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (error != 0) {
        if (error == EFBIG) held.takeBackFileSizeSignal();
        if (done == 0 && size >= old.size()) return refuse(error);
        // Bytes that were there before fit where they were.
        int restoreError = 0;
        const bool restored = WriteAll(fd, old.data(), old.size(), restoreError, 0) &&
                              ftruncate(fd, static_cast<off_t>(old.size())) == 0 && fsync(fd) == 0;
        close(fd);
        return Failure(shown, error) + (restored ? "; not written, the file was put back as it was"
                                                 : "; the file could not be put back as it was");
    }
    if (close(fd) != 0) return Failure(shown, errno) + "; the file may not hold the new contents";
    return {};
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    FileRead result;
    // Non-blocking, so that opening a FIFO cannot hang before it is recognised.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        result.error = Failure(path, errno);
        return result;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        result.error = Failure(path, errno);
        close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = path + (S_ISDIR(st.st_mode) ? ": Is a directory" : ": not a regular file");
        close(fd);
        return result;
    }
    result.bytes.resize(maxBytes);
    std::size_t done = 0;
    while (done < maxBytes) {
        const ssize_t n = read(fd, result.bytes.data() + done, maxBytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.error = Failure(path, errno);
            result.bytes.clear();
            close(fd);
            return result;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    result.bytes.resize(done);
    close(fd);
    return result;
}

std::string WriteOutputFile(const std::string& path, const std::uint8_t* data, std::size_t size,
                            NonRegularFiles nonRegular) {
    if (path.empty()) return "(empty file name): " + std::string(std::strerror(ENOENT));
    const bool refuse = nonRegular == NonRegularFiles::Refuse;
    struct stat st {};
    if (IsOpenFileAlias(path)) {
        // The kernel resolves these names itself (/dev/stdout may lead to a pipe).
        if (stat(path.c_str(), &st) != 0) return Failure(path, errno);
        if (S_ISDIR(st.st_mode)) return Failure(path, EISDIR);
        if (refuse && !S_ISREG(st.st_mode)) return path + ": not a regular file";
        return WriteDirectly(path, path, data, size, /*truncate=*/S_ISREG(st.st_mode));
    }
    int error = 0;
    const std::string target = FollowLinks(path, error);
    if (target.empty()) return Failure(path, error);

    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return Failure(path, EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device, FIFO, terminal or socket: renaming a file over it would destroy it.
        if (refuse) return path + ": not a regular file";
        return WriteDirectly(path, target, data, size, /*truncate=*/false);
    }
    // A read-only file says "keep me": replacing it through the folder would ignore that.
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return Failure(path, errno);
    }

    // A regular file or a new name: write a temporary file beside it and rename it over the
    // target only when complete. The temporary name is short, so that any name that is valid
    // for the target is also valid here.
    const std::size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    std::string temp = folder + "/.corvane-XXXXXX";
    const TerminationSignalsHeld held;
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int mkError = errno;
        // A writable file in a folder that refuses new names: write it in place rather than
        // fail, as an editor would.
        if (exists && (mkError == EACCES || mkError == EPERM))
            return WriteInPlace(path, target, data, size, held);
        return Failure(path, mkError);
    }
    auto fail = [&](int err) {
        if (err == EFBIG) held.takeBackFileSizeSignal();
        close(fd);
        unlink(temp.c_str());
        return Failure(path, err);
    };
    if (!WriteAll(fd, data, size, error)) return fail(error);
    // Keep the permissions (and, where allowed, the owner) an existing file had; a new file
    // gets the usual ones.
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
        // Only root can hand a file to another owner; for anyone else this changes nothing.
        [[maybe_unused]] const int owned = fchown(fd, st.st_uid, st.st_gid);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0) return fail(errno);
    if (close(fd) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return Failure(path, err);
    }
    // Asked to stop while writing: the target keeps its old contents.
    if (held.interrupted()) {
        unlink(temp.c_str());
        return path + ": interrupted by a signal; not written";
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return Failure(path, err);
    }
    return {};
}

}  // namespace corvane
