// SPDX-License-Identifier: GPL-3.0-or-later
// The bash completion script against the program's own help text.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli_runner.h"

namespace corvane::test {
namespace {

// What the completion function offers for the words typed so far (the last one is being
// completed), from a bash that has only the script loaded and the program on its PATH.
std::string Complete(const std::string& words, const std::string& folder = ".") {
    const std::string script =
        std::filesystem::path(CORVANE_CLI_TEST_DATA "/../../cli/corvane-cli.bash").string();
    const std::string bin = std::filesystem::path(CORVANE_CLI_PATH).parent_path().string();
    const std::string command =
        "cd '" + folder + "' && PATH='" + bin + "':\"$PATH\" bash --norc --noprofile -c '" +
        "source \"" + script + "\"; COMP_WORDS=(" + words +
        "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _corvane_cli; echo \"${COMPREPLY[*]}\"' "
        "2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

TEST(CliCompletion, CommandsOptionsTargetsAndFiles) {
    TempDir dir;
    WriteFile(dir.file("site.key"), "x");
    WriteFile(dir.file("site.json"), "x");
    const struct {
        std::string words;
        std::string offered;
    } cases[] = {
        {"corvane-cli \"\"",
         "help new hex info export import diff check report status read write verify history "
         "agency\n"},
        {"corvane-cli im", "import\n"},
        {"corvane-cli help ex", "export\n"},
        {"corvane-cli help export \"\"", "\n"},
        // Before the command only what the program takes there; --crlf follows the command.
        {"corvane-cli -", "--help --version -h -V\n"},
        {"corvane-cli import x.json -", "--target -o --crlf --help\n"},
        {"corvane-cli history --op \"\"", "read write verify production-write compare writes\n"},
        {"corvane-cli history --op pro", "production-write\n"},
        {"corvane-cli history --result \"\"", "ok failed\n"},
        {"corvane-cli history --since \"\"", "\n"},
        {"corvane-cli new --target 7740rpn", "7740rpn 7740rpn-alt\n"},
        {"corvane-cli report x.key --target vtr-316 --chmax \"\"", "28 32\n"},
        {"corvane-cli hex site.k", "site.key\n"},
        {"corvane-cli import site.json -o site.j", "site.json\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Complete(c.words, dir.path().string()), c.offered) << c.words;
}

}  // namespace
}  // namespace corvane::test
