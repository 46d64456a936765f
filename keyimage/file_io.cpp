#include "keyimage/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane {

namespace {

std::string Failure(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, int& error) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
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

// Holds back the signals that end a program (Ctrl+C, kill, a closed terminal) while a
// temporary file exists, so that none can leave it behind. A signal that arrives meanwhile
// stays pending; interrupted() tells the writer to give up before the rename, and the
// signal takes its usual effect once the old mask is back.
class TerminationSignalsHeld {
  public:
    TerminationSignalsHeld() {
        sigemptyset(&held_);
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held_, s);
        active_ = pthread_sigmask(SIG_BLOCK, &held_, &previous_) == 0;
    }
    ~TerminationSignalsHeld() {
        if (active_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

    bool interrupted() const {
        sigset_t pending;
        sigemptyset(&pending);
        if (!active_ || sigpending(&pending) != 0) return false;
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            if (sigismember(&held_, s) && sigismember(&pending, s)) return true;
        return false;
    }

  private:
    sigset_t held_{};
    sigset_t previous_{};
    bool active_ = false;
};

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
            return WriteDirectly(path, target, data, size, /*truncate=*/true);
        return Failure(path, mkError);
    }
    auto fail = [&](int err) {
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
