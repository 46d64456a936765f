#include "cli/cli_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "app/text_util.h"

namespace corvane::cli {

namespace {

std::vector<CliCommand>& Registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

}  // namespace

void CliContext::print(std::string_view text) {
    if (crlf_) {
        out_ << text;
    } else {
        out_ << CrLfToLf(text);
    }
}

void CliContext::error(std::string_view text) { err_ << "corvane-cli: " << text << '\n'; }

bool RegisterCliCommand(CliCommand command) {
    Registry().push_back(std::move(command));
    return true;
}

const std::vector<CliCommand>& CliCommands() { return Registry(); }

KeyFileRead ReadKeyFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, "Can't open file: " + path};
    KeyImage image{};
    in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (in.gcount() != static_cast<std::streamsize>(image.size()))
        return {std::nullopt, "Invalid File Format(2): " + path};
    return {image, {}};
}

std::string WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = folder + "/." + base + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return path + ": " + std::strerror(errno);
    auto fail = [&](int err) {
        close(fd);
        unlink(temp.c_str());
        return path + ": " + std::strerror(err);
    };
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // Keep the permissions an existing file had; a new file gets the usual ones.
    struct stat st {};
    mode_t mode = 0;
    if (stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0) return fail(errno);
    if (close(fd) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return path + ": " + std::strerror(err);
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return path + ": " + std::strerror(err);
    }
    return {};
}

std::optional<TargetId> TargetOption(CliContext& context) {
    const auto value = context.args().value("--target");
    if (!value) return std::nullopt;
    const auto id = LookupTargetValue(*value);
    if (!id) context.error("unknown target value '" + *value + "' (see corvane-cli --help)");
    return id;
}

}  // namespace corvane::cli
