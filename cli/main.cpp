#include <CLI/CLI.hpp>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/targets.h"
#include "app/version.h"
#include "cli/cli_command.h"

using corvane::cli::CliCommand;
using corvane::cli::CliCommands;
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

// One command's part of the help text: synopsis, summary and its options as the parser
// knows them.
void PrintCommandHelp(std::ostream& out, const CliCommand& c, const CLI::App& sub) {
    out << "  " << c.name << ' ' << c.synopsis << "\n      " << sub.get_description() << '\n';
    for (const CLI::Option* o : sub.get_options()) {
        if (o->get_positional()) continue;
        std::string left = o->get_name();
        if (o->get_type_size() != 0) left += ' ' + o->get_type_name();
        out << "      " << left << std::string(left.size() < 22 ? 22 - left.size() : 1, ' ')
            << o->get_description() << '\n';
    }
}

void PrintUsage(std::ostream& out, const Parser& parser) {
    out << "Usage: corvane-cli COMMAND [ARGUMENTS] [--crlf]\n\n"
        << parser.app.get_description() << "\n\nCommands:\n";
    for (const CliCommand& c : CliCommands())
        PrintCommandHelp(out, c, *parser.app.get_subcommand(std::string(c.name)));
    out << "\nGeneral options:\n"
           "  --crlf                  "
        << parser.app.get_option("--crlf")->get_description()
        << "\n"
           "  --help                  show this text\n"
           "  --version               show the program's version\n\n"
           "Target values (matched without regard to case):\n ";
    for (const auto& e : corvane::ModelTable()) {
        for (std::string_view v : e.commandLine) {
            if (!v.empty()) out << ' ' << v;
        }
    }
    out << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    Parser parser;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(std::cerr, parser);
        return kExitUsage;
    }
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            // "corvane-cli COMMAND --help" shows that command; anything else the whole text.
            if (const CliCommand* c = FindCommand(args.front()))
                PrintCommandHelp(std::cout, *c, *parser.app.get_subcommand(args.front()));
            else
                PrintUsage(std::cout, parser);
            return 0;
        }
        if (a == "--version") {
            std::cout << "corvane-cli (" << corvane::kProductName << ") " << corvane::kVersionMajor
                      << '.' << corvane::kVersionMinor << '.' << corvane::kVersionRevision << '\n';
            return 0;
        }
    }

    const CliCommand* command = FindCommand(args.front());
    if (command == nullptr) {
        std::cerr << "corvane-cli: unknown command '" << args.front()
                  << "' (see corvane-cli --help)\n";
        return kExitUsage;
    }
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        parser.app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        std::cerr << "corvane-cli: " << e.what() << " (see corvane-cli --help)\n";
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

    corvane::cli::CliContext context(std::move(parsed), parser.crlf, std::cout, std::cerr);
    const int status = command->run(context);
    std::cout.flush();
    return status;
}
