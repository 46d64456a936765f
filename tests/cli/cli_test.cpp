#include <gtest/gtest.h>

#include "cli_runner.h"

namespace corvane::test {
namespace {

TEST(Cli, VersionPrintsNumbers) {
    const CliRun run = RunCli({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("1.0.0"), std::string::npos);
}

}  // namespace
}  // namespace corvane::test
