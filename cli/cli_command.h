// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/targets.h"
#include "keyimage/key_image.h"
#include "reports/report_inputs.h"

namespace corvane::cli {

// Exit codes: each means the same in every command (the table of the help text).
inline constexpr int kExitOk = 0;          // done; equal; no findings
inline constexpr int kExitFindings = 1;    // differences or warnings found
inline constexpr int kExitRefused = 2;     // the content is refused: invalid check value,
                                           // parameter check errors, a JSON key refused
inline constexpr int kExitUnreadable = 3;  // an input cannot be read
inline constexpr int kExitDevice = 4;      // the programmer or the key failed
inline constexpr int kExitOutput = 5;      // output not written: a file or standard output
inline constexpr int kExitUsage = 64;      // the command line is wrong
inline constexpr int kExitInternal = 70;   // a fault of the program itself

// The table as the help text and the manual page show it.
inline constexpr std::string_view kExitStatusText =
    "Exit status (the same in every command):\n"
    "  0   done; the keys are equal; no findings\n"
    "  1   differences (diff, verify) or warnings (check, info)\n"
    "  2   refused: invalid check value, parameter check errors, JSON refused\n"
    "  3   an input cannot be read: missing, short, not a regular file, too large\n"
    "  4   the programmer or the key failed\n"
    "  5   output not written: the -o file or standard output\n"
    "  64  usage error\n"
    "  70  internal error\n";

struct OptionSpec {
    std::string_view name;       // "--target", "-o"
    std::string_view valueName;  // empty for a flag
    std::string_view help;
    // A whole-number option gives its range here (max >= min); the parser refuses anything
    // else before the command runs.
    long long min = 0;
    long long max = -1;
    bool wholeNumber() const { return max >= min; }
};

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> flags;

    bool has(std::string_view option) const {
        return flags.count(option) != 0 || values.count(option) != 0;
    }
    std::optional<std::string> value(std::string_view option) const {
        const auto it = values.find(option);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
};

class CliContext {
  public:
    // `terminal`: standard output is a terminal, where texts from a key are shown with their
    // control characters escaped; to a file or a pipe they go as they are.
    CliContext(ParsedArgs args, bool crlf, std::ostream& out, std::ostream& err,
               bool terminal = false)
        : args_(std::move(args)), crlf_(crlf), terminal_(terminal), out_(out), err_(err) {}

    const ParsedArgs& args() const { return args_; }
    bool terminal() const { return terminal_; }
    // A UTF-8 text from outside (a key, the history) as standard output shows it.
    std::string shown(std::string_view text) const;
    std::ostream& out() { return out_; }
    // Prints a text the program builds with CR LF: as LF lines unless --crlf was given.
    void print(std::string_view text);
    // "corvane-cli: <text>" on standard error.
    void error(std::string_view text);
    // Writes bytes to standard output as they are.
    void write(const void* data, std::size_t size);
    // The system's reason for the first write to standard output that failed, 0 if none did:
    // by the end of the run the stream only knows that one did.
    int outputError() const { return outputError_; }

  private:
    ParsedArgs args_;
    bool crlf_;
    bool terminal_;
    std::ostream& out_;
    std::ostream& err_;
    int outputError_ = 0;

    void noteOutputError();
};

struct CliCommand {
    std::string_view name;
    std::string_view synopsis;  // arguments after the name, e.g. "FILE [--target VALUE]"
    std::string summary;        // owned: some summaries are put together at start-up
    std::vector<OptionSpec> options;
    std::size_t minPositional = 0;
    std::size_t maxPositional = 0;
    std::function<int(CliContext&)> run;
};

// Commands register themselves from their own source file, so adding one touches nothing else.
bool RegisterCliCommand(CliCommand command);
const std::vector<CliCommand>& CliCommands();

// Helpers shared by the commands.
struct KeyFileRead {
    std::optional<KeyImage> image;
    std::string error;  // why it could not be used
};
// A key file is used from its first 512 bytes; a shorter one, or anything that is not a
// regular file, is refused (kExitUnreadable).
KeyFileRead ReadKeyFile(const std::string& path);
// A whole decimal number from min to max, digits only; nullopt for anything else.
std::optional<long long> ParseWholeNumber(std::string_view text, long long min, long long max);
// The --target option: nullopt and an error printed when it is not a value of the model table.
std::optional<TargetId> TargetOption(CliContext& context);
// The --at option of a dated report: the time it gives, or the local time now without it.
// A value that names no real time gives nullopt and, on standard error, `complaint` followed
// by " \"YYYY-MM-DD HH:MM:SS\", not '<value>'".
std::optional<std::tm> ClockOption(CliContext& context, std::string_view complaint);
// What a report or a check takes from the options: the target, --display phped, --prod and
// the clock; the key's texts escaped when standard output is a terminal.
ReportInputs ReportInputsOf(const CliContext& context, const TargetId& target,
                            const std::tm& clock);

}  // namespace corvane::cli
