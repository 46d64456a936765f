// SPDX-License-Identifier: GPL-3.0-or-later
// The check command: the parameter check of a key file, as the program shows it.
#include "cli/cli_command.h"
#include "reports/parameter_check.h"
#include "reports/report_inputs.h"

namespace corvane::cli {

namespace {

// Runs the family's parameter check on one key file and turns the report's counts into the exit
// code: any error gives kExitRefused, warnings alone give kExitFindings, and a clean report gives
// kExitOk. Problems with the options or the file stop it before the check runs, each with its own
// exit code.
int RunCheck(CliContext& context) {
    // A missing --target is tested here so that it gets its own usage message; TargetOption then
    // judges a value that is present.
    if (!context.args().value("--target")) {
        context.error("check needs --target VALUE");
        return kExitUsage;
    }
    const auto target = TargetOption(context);
    if (!target) return kExitUsage;

    const auto when = ClockOption(context, "--at needs a time as");
    if (!when) return kExitUsage;

    const KeyFileRead file = ReadKeyFile(context.args().positional[0]);
    if (!file.image) {
        context.error(file.error);
        return kExitUnreadable;
    }
    // An invalid check value refuses the file unless --force is given; when forced, the check runs
    // on the image as read.
    if (!CheckBufferCRC(*file.image) && !context.args().has("--force")) {
        context.error("Read File Data Error: Invalid Data Check Value");
        return kExitRefused;
    }

    const ParameterCheckResult result =
        CheckParameters(*file.image, CheckContext(ReportInputsOf(context, *target, *when)));
    // A check that could not run prints its note and is refused, just as errors are.
    if (!result.ran) {
        context.error(result.note);
        return kExitRefused;
    }
    context.print(result.text);
    if (result.errors > 0) return kExitRefused;
    if (result.warnings > 0) return kExitFindings;
    return kExitOk;
}

const bool kRegistered = RegisterCliCommand(
    {"check",
     "FILE --target VALUE [--display phped] [--at \"YYYY-MM-DD HH:MM:SS\"] [--force]",
     "Prints the parameter check report of a key file: exit 1 for warnings only, 2 for "
     "errors (or an invalid check value).",
     {{"--target", "VALUE", "target model, as the program's /target option takes it"},
      {"--display", "STYLE", "phped: name channels with phase/pedestrian labels"},
      {"--at", "TIME", "clock for the report, \"YYYY-MM-DD HH:MM:SS\" (default: now)"},
      {"--force", "", "check a file whose check value is invalid"}},
     1,
     1,
     RunCheck});

}  // namespace

}  // namespace corvane::cli
