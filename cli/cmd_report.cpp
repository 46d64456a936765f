// SPDX-License-Identifier: GPL-3.0-or-later
// The buffer report of a key file, as the display command shows it.
#include <string>

#include "app/text_util.h"
#include "cli/cli_command.h"
#include "reports/buffer_report.h"
#include "reports/report_inputs.h"

namespace corvane::cli {

namespace {

// Each failed check returns its own exit code: kExitUsage for bad options, kExitUnreadable when
// the file cannot be read, kExitRefused for a bad check value. Otherwise the report is printed and
// kExitOk returned.
int RunReport(CliContext& context) {
    if (!context.args().value("--target")) {
        context.error("report needs --target VALUE");
        return kExitUsage;
    }
    const auto target = TargetOption(context);
    if (!target) return kExitUsage;

    // --chmax is checked only when given; blanks are trimmed first, so " 32 " passes and "30" is
    // refused.
    if (const auto chMax = context.args().value("--chmax")) {
        const std::string value(TrimBlanks(*chMax));
        if (value != "28" && value != "32") {
            context.error("VTR-3316 Maximum Channel Count (ChMax=" + value +
                          ") is not supported in this version.");
            return kExitUsage;
        }
    }

    const auto clock = ClockOption(context, "--at wants a real date and time as");
    if (!clock) return kExitUsage;

    // positional[0] always exists here, because the registration below allows exactly one
    // positional argument.
    const KeyFileRead file = ReadKeyFile(context.args().positional[0]);
    if (!file.image) {
        context.error(file.error);
        return kExitUnreadable;
    }
    // The check value is tested before any report is built. --force only lets a mismatch through.
    if (!CheckBufferCRC(*file.image) && !context.args().has("--force")) {
        context.error("Read File Data Error: Invalid Data Check Value");
        return kExitRefused;
    }

    const ReportContext report = BufferReportContext(ReportInputsOf(context, *target, *clock));
    context.print(DisplayedBufferReport(*file.image, report));
    return kExitOk;
}

// The two 1s are the minimum and maximum positional counts, so FILE is required and is the only
// positional argument.
const bool kRegistered = RegisterCliCommand(
    {"report",
     "FILE --target VALUE [--display phped] [--prod] [--chmax 28|32] [--at \"YYYY-MM-DD "
     "HH:MM:SS\"] [--force]",
     "Prints the buffer report of a key file followed by \">> End of Report\". An invalid "
     "check value is refused unless --force.",
     {{"--target", "VALUE", "target model, as the program's /target option takes it"},
      {"--display", "STYLE", "channel captions; phped selects phase/pedestrian labels"},
      {"--prod", "", "special functions on, as the program's /prod option"},
      {"--chmax", "N", "Vtr2 channel count, 28 or 32"},
      {"--at", "TIME", "the clock of the Printed line, \"YYYY-MM-DD HH:MM:SS\"; default now"},
      {"--force", "", "report a file whose check value is invalid"}},
     1,
     1,
     RunReport});

}  // namespace

}  // namespace corvane::cli
