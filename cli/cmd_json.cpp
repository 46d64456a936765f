// SPDX-License-Identifier: GPL-3.0-or-later
// Keys as data: export to JSON, import from JSON, and the differences between two keys.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "app/targets.h"
#include "cli/cli_command.h"
#include "keyimage/file_io.h"
#include "params/key_json.h"
#include "params/key_model.h"
#include "reports/key_diff.h"

namespace corvane::cli {

namespace {

// A JSON key is a few tens of kilobytes; anything far larger is not one.
constexpr std::size_t kMaxJsonBytes = 1 << 20;

// Returns the --target value, or nullopt after a message naming the command when --target is
// missing; a value that is present but bad is reported by TargetOption.
std::optional<TargetId> RequiredTarget(CliContext& context, std::string_view command) {
    if (!context.args().value("--target")) {
        context.error(std::string(command) + " needs --target VALUE");
        return std::nullopt;
    }
    return TargetOption(context);
}

// Joins offsets with ", ": {3, 17, 40} gives "3, 17, 40", and an empty list gives "".
std::string OffsetList(const std::vector<std::size_t>& offsets) {
    std::string text;
    for (const std::size_t o : offsets) text += (text.empty() ? "" : ", ") + std::to_string(o);
    return text;
}

// Standard input read to one byte past the limit with the system's own calls, so that a
// closed standard input or a folder is told apart from an empty text.
FileRead ReadStandardInput(std::size_t maxBytes) {
    // fstat comes first so that a standard input that is closed or a folder is an error, not an
    // empty text.
    FileRead read;
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) != 0) {
        read.error = std::string("standard input: ") + std::strerror(errno);
        return read;
    }
    if (S_ISDIR(st.st_mode)) {
        read.error = std::string("standard input: ") + std::strerror(EISDIR);
        return read;
    }
    // The buffer is sized to the limit and cut down to what was read. The loop stops at end of
    // input or at the limit, retries reads that a signal interrupted, and on any other error
    // clears the bytes and returns only the message.
    read.bytes.resize(maxBytes);
    std::size_t done = 0;
    while (done < maxBytes) {
        const ssize_t n = ::read(STDIN_FILENO, read.bytes.data() + done, maxBytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            read.error = std::string("standard input: ") + std::strerror(errno);
            read.bytes.clear();
            return read;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    read.bytes.resize(done);
    return read;
}

// The JSON text of an import: a regular file, or standard input for "-", so that an export
// can be edited in a pipe on its way back. Either is read to one byte past the limit.
FileRead ReadJsonText(const std::string& path) {
    // The limit passed is kMaxJsonBytes + 1 (1048577), so that RunImport can tell an input over 1
    // << 20 bytes by its size.
    if (path != "-") return ReadRegularFile(path, kMaxJsonBytes + 1);
    return ReadStandardInput(kMaxJsonBytes + 1);
}

// Writes the text to -o FILE, or to standard output through context.write without -o; only a
// failed file write gives kExitOutput.
int WriteOrPrint(CliContext& context, const std::string& text) {
    if (const auto path = context.args().value("-o")) {
        const std::string error =
            WriteOutputFile(*path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        if (!error.empty()) {
            context.error(error);
            return kExitOutput;
        }
        return kExitOk;
    }
    context.write(text.data(), text.size());
    return kExitOk;
}

// Decodes a key file into JSON using the layout of the target's family. An invalid check value
// refuses the file unless --force is given. A format version of a different family is only a
// warning, and the file is still read as the target's family. Bytes whose bits no form shows are
// named in a warning on the error stream, so the JSON on standard output stays clean.
int RunExport(CliContext& context) {
    const auto target = RequiredTarget(context, "export");
    if (!target) return kExitUsage;
    const KeyFileRead file = ReadKeyFile(context.args().positional[0]);
    if (!file.image) {
        context.error(file.error);
        return kExitUnreadable;
    }
    const KeyImage& image = *file.image;
    if (!CheckBufferCRC(image) && !context.args().has("--force")) {
        context.error("Read File Data Error: Invalid Data Check Value");
        return kExitRefused;
    }
    const Family family = FamilyOf(target->model);
    const Family stored = FamilyOfFormatVersion(image[kOffsetFormatVersion]);
    // An unknown format version (Family::None) brings no warning.
    if (stored != Family::None && stored != family) {
        context.error("warning: the key's format version is of the " +
                      std::string(FamilyName(stored)) + " family; read as " +
                      std::string(FamilyName(family)));
    }
    // Bits no form shows cannot be expressed in the decoded values: say where they are.
    const std::vector<std::size_t> lost = UnnormalisedOffsets(image, family);
    if (!lost.empty()) {
        // The wording follows the count: one offset gives "byte 5", more give "bytes 5, 9".
        context.error("warning: byte" + std::string(lost.size() > 1 ? "s " : " ") +
                      OffsetList(lost) +
                      " hold bits no parameter form shows; the export gives them as the forms "
                      "show them, and importing it writes them as the forms do");
    }
    return WriteOrPrint(context, KeyModelToJson(DecodeKeyModel(image, family)));
}

// Builds a key file from JSON. --target and -o are required before any input is read. Oversized
// text, read errors and parse errors all stop it before anything is written. Warnings are printed
// and the import goes on.
int RunImport(CliContext& context) {
    const auto target = RequiredTarget(context, "import");
    if (!target) return kExitUsage;
    const auto output = context.args().value("-o");
    if (!output) {
        context.error("import needs -o FILE");
        return kExitUsage;
    }
    const std::string& path = context.args().positional[0];
    const FileRead file = ReadJsonText(path);
    if (!file.error.empty()) {
        context.error("Can't open file: " + file.error);
        return kExitUnreadable;
    }
    // The input was read up to one byte past the limit, so a size above kMaxJsonBytes means the
    // text is too large rather than cut short.
    if (file.bytes.size() > kMaxJsonBytes) {
        context.error(path + ": larger than a key's JSON text can be");
        return kExitUnreadable;
    }
    const std::string text(file.bytes.begin(), file.bytes.end());
    // The target's family decides which layout the JSON is read against.
    const KeyJsonRead read = KeyModelFromJson(text, FamilyOf(target->model));
    if (!read.model) {
        // Every parse error is printed, each prefixed with the input's name, and not just the
        // first.
        for (const std::string& e : read.errors) context.error(path + ": " + e);
        return kExitRefused;
    }
    for (const std::string& w : read.warnings) context.error("warning: " + path + ": " + w);
    const KeyImage image = EncodeKeyModel(*read.model);
    const std::string error = WriteOutputFile(*output, image.data(), image.size());
    if (!error.empty()) {
        context.error(error);
        return kExitOutput;
    }
    return kExitOk;
}

// Prints a report of how two key files differ, in the layout of the target's family. Both files
// are read before anything is printed, and check values are not tested. The exit compares the two
// whole images byte for byte and does not depend on the report's text.
int RunDiff(CliContext& context) {
    const auto target = RequiredTarget(context, "diff");
    if (!target) return kExitUsage;
    const std::string& nameA = context.args().positional[0];
    const std::string& nameB = context.args().positional[1];
    const KeyFileRead a = ReadKeyFile(nameA);
    if (!a.image) {
        context.error(a.error);
        return kExitUnreadable;
    }
    const KeyFileRead b = ReadKeyFile(nameB);
    if (!b.image) {
        context.error(b.error);
        return kExitUnreadable;
    }
    const Family family = FamilyOf(target->model);
    context.print(KeyDifferenceReport(*a.image, *b.image, family, nameA, nameB));
    return *a.image == *b.image ? kExitOk : kExitFindings;
}

// The && chain registers export, then import, then diff; short-circuit evaluation skips the later
// registrations once one returns false.
const bool kRegistered =
    RegisterCliCommand(
        {"export",
         "FILE --target VALUE [-o OUT] [--force]",
         "Writes every category of a key file, decoded, as JSON (the format is described in "
         "/usr/share/doc/corvane/key-format.md). An invalid check value is refused unless "
         "--force.",
         {{"--target", "VALUE", "target model; its family gives the key's layout"},
          {"-o", "OUT", "write the JSON to OUT instead of standard output"},
          {"--force", "", "export a file whose check value is invalid"}},
         1,
         1,
         RunExport}) &&
    RegisterCliCommand(
        {"import",
         "JSON --target VALUE -o FILE",
         "Makes a key file from a JSON key (- reads standard input) with a fresh check value; "
         "a refused JSON writes nothing, and each problem is named by its field.",
         {{"--target", "VALUE", "target model; the JSON must be of its family"},
          {"-o", "FILE", "where the 512 bytes go"}},
         1,
         1,
         RunImport}) &&
    RegisterCliCommand(
        {"diff",
         "A B --target VALUE",
         "Prints the differences between two key files by category and channel; exit 1 when "
         "they differ.",
         {{"--target", "VALUE", "target model; its family gives the keys' layout"}},
         2,
         2,
         RunDiff});

}  // namespace

}  // namespace corvane::cli
