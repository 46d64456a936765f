// The check command: the parameter check of a key file, as the program shows it.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "app/targets.h"
#include "app/text_util.h"
#include "cli/cli_command.h"
#include "reports/parameter_check.h"

namespace corvane::cli {

namespace {

constexpr int kCheckWarnings = 1;
constexpr int kCheckErrors = 2;
constexpr int kCheckUnusable = 3;

struct ClockTexts {
    std::string time;
    std::string date;
};

// The long time and date formats the report prints: "14:05:09" and "Friday, March 07, 2025".
ClockTexts FormatClock(const std::tm& when) {
    static constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", when.tm_hour, when.tm_min, when.tm_sec);
    char date[48];
    std::snprintf(date, sizeof date, "%s, %s %02d, %d", kDays[when.tm_wday], kMonths[when.tm_mon],
                  when.tm_mday, when.tm_year + 1900);
    return {time, date};
}

// "YYYY-MM-DD HH:MM:SS" as a calendar time; nullopt when it is not one.
std::optional<std::tm> ParseAt(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    if (text.size() != 19 || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h,
                                         &mi, &s, &tail) != 6) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                             day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    std::tm when{};
    when.tm_year = y - 1900;
    when.tm_mon = mo - 1;
    when.tm_mday = d;
    when.tm_hour = h;
    when.tm_min = mi;
    when.tm_sec = s;
    when.tm_wday = static_cast<int>(weekday{sys_days{ymd}}.c_encoding());
    return when;
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);
    return when;
}

int RunCheck(CliContext& context) {
    if (!context.args().value("--target")) {
        context.error("check needs --target VALUE");
        return kExitUsage;
    }
    const auto target = TargetOption(context);
    if (!target) return kExitUsage;

    std::tm when{};
    if (const auto at = context.args().value("--at")) {
        const auto parsed = ParseAt(*at);
        if (!parsed) {
            context.error("--at needs a time as \"YYYY-MM-DD HH:MM:SS\", not '" + *at + "'");
            return kExitUsage;
        }
        when = *parsed;
    } else {
        when = LocalNow();
    }

    const KeyFileRead file = ReadKeyFile(context.args().positional[0]);
    if (!file.image) {
        context.error(file.error);
        return kCheckUnusable;
    }
    if (!CheckBufferCRC(*file.image) && !context.args().has("--force")) {
        context.error("Read File Data Error: Invalid Data Check Value");
        return kCheckUnusable;
    }

    const ClockTexts clock = FormatClock(when);
    ParameterCheckContext checkContext;
    checkContext.targetModel = target->model;
    // As the program's display option: the value is taken without regard to case.
    checkContext.phasePedLabels =
        ToLowerAscii(context.args().value("--display").value_or("")) == "phped";
    checkContext.timeText = clock.time;
    checkContext.dateText = clock.date;

    const ParameterCheckResult result = CheckParameters(*file.image, checkContext);
    if (!result.ran) {
        context.error(result.note);
        return kCheckUnusable;
    }
    context.print(result.text);
    if (result.errors > 0) return kCheckErrors;
    if (result.warnings > 0) return kCheckWarnings;
    return kExitOk;
}

const bool kRegistered = RegisterCliCommand(
    {"check",
     "FILE --target VALUE [--display phped] [--at \"YYYY-MM-DD HH:MM:SS\"] [--force]",
     "Prints the parameter check report of a key file. Exit 0 no findings, 1 warnings only, "
     "2 errors, 3 unreadable or short file or invalid check value.",
     {{"--target", "VALUE", "target model, as the program's /target option takes it"},
      {"--display", "STYLE", "phped: name channels with phase/pedestrian labels"},
      {"--at", "TIME", "clock for the report, \"YYYY-MM-DD HH:MM:SS\" (default: now)"},
      {"--force", "", "check a file whose check value is invalid"}},
     1,
     1,
     RunCheck});

}  // namespace

}  // namespace corvane::cli
