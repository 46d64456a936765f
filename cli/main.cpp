#include <iostream>
#include <string>
#include <vector>

#include "app/targets.h"
#include "app/version.h"
#include "cli/cli_command.h"

using corvane::cli::CliCommand;
using corvane::cli::CliCommands;
using corvane::cli::kExitUsage;

namespace {

void PrintUsage(std::ostream& out) {
    out << "Usage: corvane-cli COMMAND [ARGUMENTS] [--crlf]\n\n"
           "Works on Data Key images (512-byte key files) without the window program.\n\n"
           "Commands:\n";
    for (const CliCommand& c : CliCommands()) {
        out << "  " << c.name << ' ' << c.synopsis << "\n      " << c.summary << '\n';
        for (const auto& o : c.options) {
            std::string left = std::string(o.name);
            if (!o.valueName.empty()) left += ' ' + std::string(o.valueName);
            out << "      " << left << std::string(left.size() < 22 ? 22 - left.size() : 1, ' ')
                << o.help << '\n';
        }
    }
    out << "\nGeneral options:\n"
           "  --crlf                  print texts with CR LF line ends, as the program builds them\n"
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

const CliCommand* FindCommand(std::string_view name) {
    for (const CliCommand& c : CliCommands()) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(std::cerr);
        return kExitUsage;
    }
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            PrintUsage(std::cout);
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

    corvane::cli::ParsedArgs parsed;
    bool crlf = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--crlf") {
            crlf = true;
            continue;
        }
        if (a.size() > 1 && a[0] == '-') {
            std::string name = a;
            std::optional<std::string> inlineValue;
            if (const auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
                name = a.substr(0, eq);
                inlineValue = a.substr(eq + 1);
            }
            const corvane::cli::OptionSpec* known = nullptr;
            for (const auto& o : command->options) {
                if (o.name == name) known = &o;
            }
            if (known == nullptr) {
                std::cerr << "corvane-cli: unknown option '" << name << "' for " << command->name
                          << " (see corvane-cli --help)\n";
                return kExitUsage;
            }
            if (known->valueName.empty()) {
                if (inlineValue) {
                    std::cerr << "corvane-cli: option '" << name << "' takes no value\n";
                    return kExitUsage;
                }
                parsed.flags.insert(name);
            } else if (inlineValue) {
                parsed.values[name] = *inlineValue;
            } else if (i + 1 < args.size()) {
                parsed.values[name] = args[++i];
            } else {
                std::cerr << "corvane-cli: option '" << name << "' needs a value\n";
                return kExitUsage;
            }
            continue;
        }
        parsed.positional.push_back(a);
    }
    if (parsed.positional.size() < command->minPositional ||
        parsed.positional.size() > command->maxPositional) {
        std::cerr << "corvane-cli: usage: corvane-cli " << command->name << ' ' << command->synopsis
                  << '\n';
        return kExitUsage;
    }

    corvane::cli::CliContext context(std::move(parsed), crlf, std::cout, std::cerr);
    const int status = command->run(context);
    std::cout.flush();
    return status;
}
