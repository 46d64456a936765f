// Keys as data: export to JSON, import from JSON, and the differences between two keys.
#include <iostream>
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

constexpr int kExportBadCheckValue = 2;
constexpr int kExportUnreadable = 3;
constexpr int kImportWriteFailed = 1;
constexpr int kImportRefused = 2;
constexpr int kImportUnreadable = 3;
constexpr int kDiffDifferent = 1;
constexpr int kDiffUnreadable = 3;

// A JSON key is a few tens of kilobytes; anything far larger is not one.
constexpr std::size_t kMaxJsonBytes = 1 << 20;

std::optional<TargetId> RequiredTarget(CliContext& context, std::string_view command) {
    if (!context.args().value("--target")) {
        context.error(std::string(command) + " needs --target VALUE");
        return std::nullopt;
    }
    return TargetOption(context);
}

std::string OffsetList(const std::vector<std::size_t>& offsets) {
    std::string text;
    for (const std::size_t o : offsets) text += (text.empty() ? "" : ", ") + std::to_string(o);
    return text;
}

// The JSON text of an import: a regular file, or standard input for "-", so that an export
// can be edited in a pipe on its way back. Either is read to one byte past the limit.
FileRead ReadJsonText(const std::string& path) {
    if (path != "-") return ReadRegularFile(path, kMaxJsonBytes + 1);
    FileRead read;
    read.bytes.resize(kMaxJsonBytes + 1);
    std::cin.read(reinterpret_cast<char*>(read.bytes.data()),
                  static_cast<std::streamsize>(read.bytes.size()));
    read.bytes.resize(static_cast<std::size_t>(std::cin.gcount()));
    if (std::cin.bad()) read.error = "standard input: read error";
    return read;
}

int WriteOrPrint(CliContext& context, const std::string& text) {
    if (const auto path = context.args().value("-o")) {
        const std::string error =
            WriteOutputFile(*path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        if (!error.empty()) {
            context.error(error);
            return 1;
        }
        return kExitOk;
    }
    context.out() << text;
    return context.out().good() ? kExitOk : 1;
}

int RunExport(CliContext& context) {
    const auto target = RequiredTarget(context, "export");
    if (!target) return kExitUsage;
    const KeyFileRead file = ReadKeyFile(context.args().positional[0]);
    if (!file.image) {
        context.error(file.error);
        return kExportUnreadable;
    }
    const KeyImage& image = *file.image;
    if (!CheckBufferCRC(image) && !context.args().has("--force")) {
        context.error("Read File Data Error: Invalid Data Check Value");
        return kExportBadCheckValue;
    }
    const Family family = FamilyOf(target->model);
    const Family stored = FamilyOfFormatVersion(image[kOffsetFormatVersion]);
    if (stored != Family::None && stored != family) {
        context.error("warning: the key's format version is of the " +
                      std::string(FamilyName(stored)) + " family; read as " +
                      std::string(FamilyName(family)));
    }
    // Bits no form shows cannot be expressed in the decoded values: say where they are.
    const std::vector<std::size_t> lost = UnnormalisedOffsets(image, family);
    if (!lost.empty()) {
        context.error("warning: byte" + std::string(lost.size() > 1 ? "s " : " ") +
                      OffsetList(lost) +
                      " hold bits no parameter form shows; importing the export writes them as "
                      "the forms do");
    }
    return WriteOrPrint(context, KeyModelToJson(DecodeKeyModel(image, family)));
}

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
        return kImportUnreadable;
    }
    if (file.bytes.size() > kMaxJsonBytes) {
        context.error(path + ": larger than a key's JSON text can be");
        return kImportUnreadable;
    }
    const std::string text(file.bytes.begin(), file.bytes.end());
    const KeyJsonRead read = KeyModelFromJson(text, FamilyOf(target->model));
    if (!read.model) {
        for (const std::string& e : read.errors) context.error(path + ": " + e);
        return kImportRefused;
    }
    const KeyImage image = EncodeKeyModel(*read.model);
    const std::string error = WriteOutputFile(*output, image.data(), image.size());
    if (!error.empty()) {
        context.error(error);
        return kImportWriteFailed;
    }
    return kExitOk;
}

int RunDiff(CliContext& context) {
    const auto target = RequiredTarget(context, "diff");
    if (!target) return kExitUsage;
    const std::string& nameA = context.args().positional[0];
    const std::string& nameB = context.args().positional[1];
    const KeyFileRead a = ReadKeyFile(nameA);
    if (!a.image) {
        context.error(a.error);
        return kDiffUnreadable;
    }
    const KeyFileRead b = ReadKeyFile(nameB);
    if (!b.image) {
        context.error(b.error);
        return kDiffUnreadable;
    }
    const Family family = FamilyOf(target->model);
    context.print(KeyDifferenceReport(*a.image, *b.image, family, nameA, nameB));
    if (!context.out().good()) return kDiffUnreadable;
    return *a.image == *b.image ? kExitOk : kDiffDifferent;
}

const bool kRegistered =
    RegisterCliCommand(
        {"export",
         "FILE --target VALUE [-o OUT] [--force]",
         "Writes every category of a key file, decoded, as JSON (docs/key-format.md). Exit 0 "
         "done, 1 output not written, 2 invalid check value (unless --force), 3 unreadable or "
         "short file.",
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
         "a refused JSON writes nothing. Exit 0 done, 1 output not written, 2 JSON refused "
         "(each problem named by its field), 3 unreadable file.",
         {{"--target", "VALUE", "target model; the JSON must be of its family"},
          {"-o", "FILE", "where the 512 bytes go"}},
         1,
         1,
         RunImport}) &&
    RegisterCliCommand(
        {"diff",
         "A B --target VALUE",
         "Prints the differences between two key files by category and channel. Exit 0 equal, "
         "1 different, 3 unreadable or short file.",
         {{"--target", "VALUE", "target model; its family gives the keys' layout"}},
         2,
         2,
         RunDiff});

}  // namespace

}  // namespace corvane::cli
