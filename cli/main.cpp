// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/targets.h"
#include "app/version.h"
#include "cli/cli_command.h"

using corvane::cli::CliCommand;
using corvane::cli::CliCommands;
using corvane::cli::kExitInternal;
using corvane::cli::kExitOk;
using corvane::cli::kExitOutput;
using corvane::cli::kExitUsage;

namespace {

// Where the parser leaves what it found for one command.
struct CommandValues {
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> positional;
};

// The option definitions of every command, made once from the registry. The help text below
// is read back from these definitions, so a help line cannot outlive its option.
struct Parser {
    CLI::App app{"Works on Data Key images (512-byte key files) without the window program.",
                 "corvane-cli"};
    bool crlf = false;
    std::map<std::string, CommandValues, std::less<>> found;

    Parser() {
        // Help and version are answered before parsing; the parser itself prints nothing.
        app.set_help_flag();
        app.require_subcommand(1, 1);
        app.add_flag("--crlf", crlf,
                     "print texts with CR LF line ends, as the program builds them");
        for (const CliCommand& c : CliCommands()) {
            CLI::App* sub = app.add_subcommand(std::string(c.name), c.summary);
            sub->fallthrough();
            CommandValues& values = found[std::string(c.name)];
            for (const auto& o : c.options) {
                const std::string name(o.name);
                const std::string help(o.help);
                if (o.valueName.empty()) {
                    sub->add_flag(name, help);
                    continue;
                }
                CLI::Option* option = sub->add_option(name, values.values[name], help)
                                          ->type_name(std::string(o.valueName))
                                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
                if (o.wholeNumber()) option->check(WholeNumber(o.min, o.max));
            }
            if (c.maxPositional > 0)
                sub->add_option("arguments", values.positional)
                    ->expected(0, CLI::detail::expected_max_vector_size);
        }
    }

    // Digits only, within the range: no signs, blanks, fractions or base prefixes.
    static CLI::Validator WholeNumber(long long min, long long max) {
        return CLI::Validator(
            [min, max](std::string& text) -> std::string {
                if (corvane::cli::ParseWholeNumber(text, min, max)) return {};
                return "takes a whole number from " + std::to_string(min) + " to " +
                       std::to_string(max) + ", not '" + text + "'";
            },
            "");
    }
};

const CliCommand* FindCommand(std::string_view name) {
    for (const CliCommand& c : CliCommands()) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

constexpr std::size_t kHelpWidth = 80;

// Splits a text into the pieces a line may break between: at blanks, but never inside
// brackets or quotes, so "[--at \"YYYY-MM-DD HH:MM:SS\"]" stays whole.
std::vector<std::string> BreakUnits(std::string_view text) {
    std::vector<std::string> units;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '[') ++depth;
        if (!quoted && c == ']' && depth > 0) --depth;
        if (c == ' ' && depth == 0 && !quoted) {
            if (!current.empty()) units.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.empty()) units.push_back(std::move(current));
    return units;
}

// The text filled into lines of at most kHelpWidth columns: the first line starts with
// `first` (already as wide as `indent`, or wider), the others with `indent` blanks.
void PrintWrapped(std::ostream& out, const std::string& first, std::size_t indent,
                  std::string_view text) {
    std::string line = first;
    bool empty = true;
    for (const std::string& unit : BreakUnits(text)) {
        if (!empty && line.size() + 1 + unit.size() > kHelpWidth) {
            out << line << '\n';
            line.assign(indent, ' ');
            empty = true;
        }
        if (!empty) line += ' ';
        line += unit;
        empty = false;
    }
    out << line << '\n';
}

// One command's part of the help text: synopsis, summary and its options as the parser
// knows them.
void PrintCommandHelp(std::ostream& out, const CliCommand& c, const CLI::App& sub) {
    PrintWrapped(out, "  " + std::string(c.name) + " ", 6, c.synopsis);
    PrintWrapped(out, "      ", 6, sub.get_description());
    for (const CLI::Option* o : sub.get_options()) {
        if (o->get_positional()) continue;
        std::string left = "      " + o->get_name();
        if (o->get_type_size() != 0) left += ' ' + o->get_type_name();
        left.resize(std::max<std::size_t>(left.size() + 1, 28), ' ');
        PrintWrapped(out, left, 28, o->get_description());
    }
}

// The commands as a user meets them: making and looking into key files, checking and
// reporting, the key itself, and the record of what was done; each with one line.
struct CommandLine {
    std::string_view name;
    std::string_view line;
};
struct CommandGroup {
    std::string_view title;
    std::vector<CommandLine> commands;
};
const std::vector<CommandGroup>& CommandGroups() {
    static const std::vector<CommandGroup> groups = {
        {"Make and inspect key files",
         {{"new", "write the default image of a target"},
          {"hex", "show a key file in hexadecimal"},
          {"info", "show a key file's check value, format version and family"},
          {"export", "write a key file as JSON"},
          {"import", "make a key file from JSON"},
          {"diff", "show the differences between two key files"}}},
        {"Check and report",
         {{"check", "the parameter check report of a key file"},
          {"report", "the buffer report of a key file"}}},
        {"Keys (through the programming tool or the serial key reader)",
         {{"status", "whether a key is inserted, and the tool's firmware"},
          {"read", "read the key into a key file"},
          {"write", "write a key file to the key, then read it back"},
          {"verify", "compare the key with a key file"}}},
        {"History of key operations",
         {{"history", "list the operations recorded, or write the image of one"}}},
        {"The agency record (PostgreSQL)",
         {{"agency", "set it up, send the history to it, list monitors and their keys"}}},
    };
    return groups;
}

// The one line of a command: from its group, else the first part of its summary.
std::string OneLine(const CliCommand& c) {
    for (const CommandGroup& g : CommandGroups()) {
        for (const CommandLine& l : g.commands) {
            if (l.name == c.name) return std::string(l.line);
        }
    }
    const std::string& summary = c.summary;
    return summary.substr(0, summary.find_first_of(".;:("));
}

void PrintCommandLine(std::ostream& out, const CliCommand& c) {
    std::string left = "  " + std::string(c.name);
    left.resize(std::max<std::size_t>(left.size() + 2, 12), ' ');
    PrintWrapped(out, left, 12, OneLine(c));
}

void PrintUsage(std::ostream& out, const Parser& parser) {
    out << "Usage: corvane-cli COMMAND [ARGUMENTS] [--crlf]\n"
           "       corvane-cli help [COMMAND]\n\n"
        << parser.app.get_description() << '\n';
    std::vector<std::string_view> listed;
    for (const CommandGroup& g : CommandGroups()) {
        out << '\n' << g.title << ":\n";
        for (const CommandLine& l : g.commands) {
            if (const CliCommand* c = FindCommand(l.name)) {
                PrintCommandLine(out, *c);
                listed.push_back(c->name);
            }
        }
    }
    // A command no group names yet still shows.
    bool other = false;
    for (const CliCommand& c : CliCommands()) {
        if (std::find(listed.begin(), listed.end(), c.name) != listed.end()) continue;
        if (!other) out << "\nOther commands:\n";
        other = true;
        PrintCommandLine(out, c);
    }
    out << "\n'corvane-cli help COMMAND' shows a command's arguments and options.\n"
           "\nGeneral options:\n";
    PrintWrapped(out, "  --crlf                   ", 27,
                 parser.app.get_option("--crlf")->get_description());
    out << "  -h, --help               show this text (after a command: that command's part)\n"
           "  -V, --version            show the program's version\n\n"
        << corvane::cli::kExitStatusText << "\nTarget values (matched without regard to case):\n";
    std::string values;
    for (const auto& e : corvane::ModelTable()) {
        for (std::string_view v : e.commandLine) {
            if (!v.empty()) values += (values.empty() ? "" : " ") + std::string(v);
        }
    }
    PrintWrapped(out, "  ", 2, values);
}

// Standard output as the GNU tools check it at the end: a write that failed, now or in the
// last flush, is reported, so that a full disk or a closed output never passes for success.
int FinishOutput(int status, int earlierError = 0) {
    errno = 0;
    std::cout.flush();
    bool failed = !std::cout.good();
    // The stream keeps no reason: a write that failed earlier was noted by the command's
    // context, one that failed in the flush just now left it here.
    int error = earlierError != 0 ? earlierError : (failed ? errno : 0);
    if (std::fflush(stdout) != 0) {
        failed = true;
        if (error == 0) error = errno;
    }
    if (std::ferror(stdout)) failed = true;
    if (std::fclose(stdout) != 0 && errno != EBADF) {
        failed = true;
        if (error == 0) error = errno;
    }
    if (!failed) return status;
    std::cerr << "corvane-cli: standard output: "
              << (error != 0 ? std::strerror(error) : "write error")
              << "; the output is incomplete\n";
    return kExitOutput;
}

// A standard stream the program was started without would hand its number to the next file
// opened, and a message meant for the terminal would land in a key file or a serial device.
// Each closed one gets /dev/null opened the wrong way round, so that it stays taken and every
// use of it still fails as on a closed stream (EBADF).
void HoldClosedStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

// Prints a text the program made itself (help, version) and ends as a command does.
int PrintAndFinish(const std::string& text) {
    errno = 0;
    std::cout << text;
    return FinishOutput(kExitOk, std::cout.good() ? 0 : (errno != 0 ? errno : EIO));
}

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStandardStreams();
    Parser parser;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << "Usage: corvane-cli COMMAND [ARGUMENTS]\n"
                     "'corvane-cli help' lists the commands.\n";
        return kExitUsage;
    }
    // "help [COMMAND]" reads as "[COMMAND] --help".
    if (args.front() == "help") {
        if (args.size() > 2) {
            std::cerr << "corvane-cli: usage: corvane-cli help [COMMAND]\n";
            return kExitUsage;
        }
        std::ostringstream text;
        if (args.size() == 1) {
            PrintUsage(text, parser);
            return PrintAndFinish(text.str());
        }
        const CliCommand* c = FindCommand(args[1]);
        if (c == nullptr) {
            std::cerr << "corvane-cli: unknown command '" << args[1]
                      << "' (see corvane-cli help)\n";
            return kExitUsage;
        }
        PrintCommandHelp(text, *c, *parser.app.get_subcommand(args[1]));
        return PrintAndFinish(text.str());
    }
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            // "corvane-cli COMMAND --help" shows that command; anything else the whole text.
            std::ostringstream text;
            if (const CliCommand* c = FindCommand(args.front()))
                PrintCommandHelp(text, *c, *parser.app.get_subcommand(args.front()));
            else
                PrintUsage(text, parser);
            return PrintAndFinish(text.str());
        }
        if (a == "--version" || a == "-V") {
            std::ostringstream text;
            text << "corvane-cli (" << corvane::kProductName << ") " << corvane::kVersionMajor
                 << '.' << corvane::kVersionMinor << '.' << corvane::kVersionRevision << '\n';
            return PrintAndFinish(text.str());
        }
    }

    const CliCommand* command = FindCommand(args.front());
    if (command == nullptr) {
        std::cerr << "corvane-cli: unknown command '" << args.front()
                  << "' (see corvane-cli help)\n";
        return kExitUsage;
    }
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        parser.app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        std::cerr << "corvane-cli: " << e.what() << " (see corvane-cli help " << command->name
                  << ")\n";
        return kExitUsage;
    }

    const CLI::App* sub = parser.app.get_subcommand(std::string(command->name));
    CommandValues& found = parser.found[std::string(command->name)];
    corvane::cli::ParsedArgs parsed;
    parsed.positional = std::move(found.positional);
    for (const auto& o : command->options) {
        const std::string name(o.name);
        if (sub->count(name) == 0) continue;
        if (o.valueName.empty())
            parsed.flags.insert(name);
        else
            parsed.values[name] = found.values[name];
    }
    if (parsed.positional.size() < command->minPositional ||
        parsed.positional.size() > command->maxPositional) {
        std::cerr << "corvane-cli: usage: corvane-cli " << command->name << ' ' << command->synopsis
                  << '\n';
        return kExitUsage;
    }

    corvane::cli::CliContext context(std::move(parsed), parser.crlf, std::cout, std::cerr,
                                     isatty(STDOUT_FILENO) == 1);
    int status = kExitInternal;
    try {
        status = command->run(context);
    } catch (const std::exception& e) {
        // Nothing below the command line throws on purpose; say so rather than abort.
        std::cerr << "corvane-cli: internal error: " << e.what() << '\n';
        return FinishOutput(kExitInternal) == kExitOutput ? kExitOutput : kExitInternal;
    }
    return FinishOutput(status, context.outputError());
}
