// SPDX-License-Identifier: GPL-3.0-or-later
// Commands on key files alone: new, hex, info.
#include <unistd.h>

#include <iostream>

#include "app/targets.h"
#include "app/text_util.h"
#include "cli/cli_command.h"
#include "keyimage/defaults.h"
#include "keyimage/file_io.h"
#include "keyimage/hex_dump.h"

namespace corvane::cli {

namespace {

// Writes the default key image of the target's model and type, either to -o FILE or to standard
// output. The terminal test below comes only after -o is found to be absent, so with -o the target
// is all that is needed.
int RunNew(CliContext& context) {
    if (!context.args().value("--target")) {
        context.error("new needs --target VALUE");
        return kExitUsage;
    }
    const auto target = TargetOption(context);
    if (!target) return kExitUsage;
    // The image is built before the output is chosen, so both paths write the same 512 bytes.
    const KeyImage image = MakeDefaultBuffer(target->model, target->type);
    if (const auto path = context.args().value("-o")) {
        const std::string error = WriteOutputFile(*path, image.data(), image.size());
        if (!error.empty()) {
            context.error(error);
            return kExitOutput;
        }
        return kExitOk;
    }
    // 512 bytes of binary would upset a terminal, as compressors know.
    if (isatty(STDOUT_FILENO)) {
        context.error(
            "new writes binary data; give -o FILE or redirect standard output "
            "(corvane-cli new --target VALUE > FILE)");
        return kExitUsage;
    }
    context.write(image.data(), image.size());
    return kExitOk;
}

// Prints the hex view of the first 512 bytes of a key file. A second read asks for one byte more
// than a key holds; it is used only to warn about a longer file, and the exit code stays kExitOk.
int RunHex(CliContext& context) {
    const std::string& path = context.args().positional[0];
    const KeyFileRead file = ReadKeyFile(path);
    if (!file.image) {
        context.error(file.error);
        return kExitUnreadable;
    }
    // A key file is 512 bytes; a longer one is probably not a key file at all.
    const FileRead longer = ReadRegularFile(path, kKeySize + 1);
    // If the second read fails, the warning is left out rather than the dump.
    if (longer.error.empty() && longer.bytes.size() > kKeySize)
        context.error("warning: " + path + " is longer than 512 bytes; shown are its first 512");
    context.print(HexDumpText(*file.image));
    context.out() << '\n';
    return kExitOk;
}

// Reports the stored checksum, whether the check value is valid, and the format version with the
// family it names. The exit starts as kExitOk for a valid check value and kExitRefused for an
// invalid one. With --target, a valid image is also checked as opening it would check it, and any
// message makes the exit kExitFindings.
int RunInfo(CliContext& context) {
    std::optional<TargetId> target;
    if (context.args().value("--target")) {
        target = TargetOption(context);
        if (!target) return kExitUsage;
    }
    const KeyFileRead file = ReadKeyFile(context.args().positional[0]);
    if (!file.image) {
        context.error(file.error);
        return kExitUnreadable;
    }
    const KeyImage& image = *file.image;
    // The stored checksum is shown whatever CheckBufferCRC decides, so an invalid file still shows
    // the value it carries.
    const std::uint16_t checksum = StoredChecksum(image);
    const bool valid = CheckBufferCRC(image);
    // The format-version byte alone gives the family; an unknown byte gives Family::None, which is
    // shown as "no known family".
    const Family family = FamilyOfFormatVersion(image[kOffsetFormatVersion]);

    std::string text;
    text += "Data Buffer Checksum: " + ChecksumHexText(checksum) + " (hex), " +
            ChecksumDecimalText(checksum) + " (decimal)\r\n";
    text += std::string("Check value: ") + (valid ? "valid" : "INVALID") + "\r\n";
    text += "Format version: 0x" + Hex2(image[kOffsetFormatVersion]) + " (" +
            (family == Family::None ? std::string("no known family")
                                    : std::string(FamilyName(family)) + " family") +
            ")\r\n";
    // The model and variant bytes are shown only for the Rpn family.
    if (family == Family::Rpn) {
        text += "Model code: " + std::to_string(image[kOffsetRpnModel]) +
                ", variant code: " + std::to_string(image[kOffsetRpnVariant]) + "\r\n";
    }
    int status = valid ? kExitOk : kExitRefused;
    if (target) {
        text += "Target: " + TargetName(target->model, target->type) + " (" +
                std::string(FamilyName(FamilyOf(target->model))) + " family)\r\n";
        // The header check runs only on a valid image; an invalid one gets the read error text,
        // and its status stays kExitRefused.
        if (valid) {
            // The same check as opening the file in the program: a key file, not a key.
            const HeaderCheckResult check =
                CheckImageHeader(image, target->model, /*fromKey=*/false, /*appBufferValid=*/true);
            for (const UserMessage& m : check.messages) {
                text += "\r\n" + m.title + "\r\n" + m.text + "\r\n";
            }
            if (!check.messages.empty()) status = kExitFindings;
        } else {
            text += "\r\nRead File Data Error: Invalid Data Check Value\r\n";
        }
    }
    context.print(text);
    return status;
}

// The && chain registers new, then hex, then info; short-circuit evaluation skips the later
// registrations as soon as one returns false.
const bool kRegistered =
    RegisterCliCommand(
        {"new",
         "--target VALUE [-o FILE]",
         "Writes the default image of a target (to standard output without -o, never to a "
         "terminal).",
         {{"--target", "VALUE", "target model, as the program's /target option takes it"},
          {"-o", "FILE", "write the 512 bytes to FILE"}},
         0,
         0,
         RunNew}) &&
    RegisterCliCommand(
        {"hex",
         "FILE",
         "Prints the hex view of a key file; warns when the file is longer than 512 bytes.",
         {},
         1,
         1,
         RunHex}) &&
    RegisterCliCommand(
        {"info",
         "FILE [--target VALUE]",
         "Prints the check value, format version and family of a key file; with --target also the "
         "identification messages opening it would show (exit 1); exit 2 for an invalid check "
         "value.",
         {{"--target", "VALUE", "compare with this target"}},
         1,
         1,
         RunInfo});

}  // namespace

}  // namespace corvane::cli
