// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli history: listing with filters, CSV and JSON read back, a row's image, and usage
// errors, on a history made directly through the store.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "history/history_store.h"
#include "keyimage/defaults.h"

namespace corvane::test {
namespace {

std::string Bytes(const KeyImage& image) {
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// Each test gets a fresh history of four rows, kept in rows_ so tests can build expected output
// from them.
class HistoryCli : public testing::Test {
  protected:
    void SetUp() override {
        // The store exists only during SetUp; the program opens the file on its own afterwards.
        HistoryStore store;
        ASSERT_TRUE(store.open(path_));
        // 2026-12-10 to 2026-12-13, one operation a day at noon UTC.
        const std::int64_t day = 86400000, noon = 1797076800000;
        const HistoryOperation ops[] = {HistoryOperation::Read, HistoryOperation::Write,
                                        HistoryOperation::ProductionWrite,
                                        HistoryOperation::ProductionWrite};
        for (int i = 0; i < 4; ++i) {
            HistoryEntry e;
            e.operation = ops[i];
            // Row i lies i - 2 days from noon, so row 0 is two days earlier and row 3 one day
            // later, oldest first.
            e.timeUtcMs = noon + (i - 2) * day;
            // Only row 1 fails, with result code 7 and its own text; the others succeed with
            // "done".
            e.ok = i != 1;
            e.targetModel = 8;
            e.targetType = 1;
            e.resultCode = i == 1 ? 7 : 0;
            e.resultText = i == 1 ? "Data Key Write Error: Data Key Not Present" : "done";
            e.keyFile = "/keys/k" + std::to_string(i) + ".key";
            // Row 0, a read, has no image. Rows 1 to 3 hold the default image for model 8, type 1.
            if (i != 0) e.image = MakeDefaultBuffer(8, 1);
            // Rows 2 and 3 are places 1 and 2 of run 6, the two rows that --run 6 selects.
            if (i >= 2) {
                e.runNumber = 6;
                e.runPlace = i - 1;
            }
            DescribeHistoryImage(e);
            // Monitor IDs that begin alike, and one a spreadsheet would take for a formula.
            e.monitorId = std::vector<std::string>{"MON-17", "MON-170", "MON-1799", "=1+1"}[i];
            rows_.push_back(e);
        }
        // Later tests read rows_[i].id after this call to address rows by number.
        ASSERT_TRUE(store.addMany(rows_));
    }
    // Takes args by value to prepend the command and append --history, so every call reads the
    // fixture's file.
    CliRun history(std::vector<std::string> args) {
        args.insert(args.begin(), "history");
        args.insert(args.end(), {"--history", path_});
        return RunCli(args);
    }

    TempDir dir_;
    // Initialised from dir_, so dir_ must stay declared before path_.
    std::string path_ = dir_.file("h.sqlite");
    std::vector<HistoryEntry> rows_;
};

TEST_F(HistoryCli, ListsWithFilters) {
    // --op writes counts the write and both production writes (3). --monitor MON-17 matches only
    // the exact ID (1), while --text mon-17 matches, ignoring case, every ID that contains it (3).
    const struct {
        std::vector<std::string> args;
        std::size_t rows;
    } cases[] = {
        {{}, 4},
        {{"--op", "write"}, 1},
        {{"--op", "production-write"}, 2},
        {{"--op", "writes"}, 3},
        {{"--op", "read,write"}, 2},
        {{"--monitor", "MON-17"}, 1},
        {{"--text", "mon-17"}, 3},
        {{"--since", "2026-12-12T00:00:00Z"}, 2},
        {{"--since", "2026-12-11T13:00:00.000+01:00"}, 3},
        {{"--until", "2026-12-11T12:00:00.000+00:00"}, 1},
        {{"--result", "failed"}, 1},
        {{"--result", "ok"}, 3},
        {{"--run", "6"}, 2},
        {{"--text", "K3.KEY"}, 1},
        {{"--since", "2026-12-12"}, 2},
        {{"--until", "2026-12-11"}, 2},
        {{"--since", "2026-12-11", "--until", "2026-12-12"}, 2},
    };
    // The since bound 13:00+01:00 is row 1's exact instant and keeps it (3 rows); an until bound
    // at that same instant drops it (1 row). So since is inclusive and until exclusive, and a bare
    // date as --until takes in its whole day (2 rows).
    for (const auto& c : cases) {
        const CliRun run = history(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(run.status, 0) << joined << run.err;
        // One line per row, so counting line breaks counts rows.
        EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')),
                  c.rows)
            << joined << run.out;
    }
    // Oldest first, each row with its number, operation and outcome.
    const CliRun all = history({});
    // The listing must start with row number 1 followed by two spaces.
    EXPECT_EQ(all.out.rfind("1  ", 0), 0u) << all.out;
    EXPECT_NE(all.out.find("  write  failed  Data Key Write Error: Data Key Not Present"),
              std::string::npos);
    EXPECT_NE(all.out.find("run=6/2"), std::string::npos);
    // Rows that hold an image say so: all but the first.
    std::size_t images = 0;
    // ++at steps past each match so it is not found again.
    for (std::size_t at = 0; (at = all.out.find("  image\n", at)) != std::string::npos; ++at)
        ++images;
    EXPECT_EQ(images, 3u) << all.out;
}

TEST_F(HistoryCli, CsvAndJsonCarryEveryRowAndImage) {
    // The JSON for run 6 holds rows 2 and 3, in run order.
    const CliRun json = history({"--json", "--run", "6"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto rows = nlohmann::json::parse(json.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["place"], 1);
    EXPECT_EQ(rows[1]["place"], 2);
    EXPECT_EQ(rows[0]["operation"], "production write");
    EXPECT_EQ(rows[0]["target"], "7740RPN(ip)");
    // 1024 characters for the 512-byte image.
    EXPECT_EQ(rows[0]["image"].get<std::string>().size(), 1024u);

    // The CSV leaves the images out unless asked; a formula goes out as text.
    for (const bool images : {false, true}) {
        // The expected text comes from rows_ in insertion order through the library's CSV
        // functions, so the program must write exactly that header and those rows.
        const CliRun csv = images ? history({"--csv", "--with-images"}) : history({"--csv"});
        ASSERT_EQ(csv.status, 0) << csv.err;
        std::string expected = HistoryCsvHeader(images);
        for (const auto& e : rows_) expected += HistoryCsvRow(e, images);
        EXPECT_EQ(csv.out, expected);
        // The header ends with an image column only when images are asked for; CSV lines end in CR
        // LF.
        EXPECT_EQ(csv.out.find("image\r\n") != std::string::npos, images);
        // Row 3's monitor ID "=1+1" must appear with a leading apostrophe.
        EXPECT_NE(csv.out.find(",\"'=1+1\","), std::string::npos) << csv.out;
    }
}

TEST_F(HistoryCli, ShowWritesARowsImage) {
    const std::string out = dir_.file("row.key");
    // Row 2 is addressed by its stored id. With -o the image goes to the file; without it, to
    // standard output.
    CliRun run = history({"show", std::to_string(rows_[2].id), "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(out), Bytes(*rows_[2].image));
    run = history({"show", std::to_string(rows_[2].id)});
    EXPECT_EQ(run.out, Bytes(*rows_[2].image));
    // A read that did not complete has no image; a row that does not exist is no row.
    run = history({"show", std::to_string(rows_[0].id)});
    // Row 0 exists but holds no image, giving status 2; an id that no row has gives status 3.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("holds no key image"), std::string::npos);
    EXPECT_EQ(history({"show", "999"}).status, 3);
}

TEST_F(HistoryCli, UsageErrors) {
    // Each of these must give status 64 before any output. The list holds an unknown operation or
    // result, an unparsable or impossible date (month 13, February 31, February 29 of a year that
    // is not a leap year), and an offset past 24 hours. It also holds an empty item after a comma,
    // two output formats at once, show with no number or a non-number, an unknown subcommand, and
    // run 0.
    const std::vector<std::vector<std::string>> cases = {
        {"--op", "erase"},
        {"--result", "maybe"},
        {"--since", "tomorrow"},
        {"--until", "2026-13-01"},
        {"--until", "2026-02-31"},
        {"--until", "2026-02-29"},
        {"--since", "2026-12-13 10:00+25:00"},
        {"--op", "read,"},
        {"--csv", "--json"},
        {"show"},
        {"show", "x"},
        {"list"},
        {"--run", "0"},
    };
    for (const auto& args : cases) {
        const CliRun run = history(args);
        EXPECT_EQ(run.status, 64) << args[0] << " " << run.err;
        EXPECT_FALSE(run.err.empty()) << args[0];
        EXPECT_TRUE(run.out.empty()) << args[0];
    }
}

// A monitor name is the key's: on a terminal its control characters are escaped, so that it
// can neither set the terminal's title nor start a line of its own.
TEST(HistoryCliTerminal, KeyTextsAreShownEscaped) {
    TempDir dir;
    const std::string path = dir.file("h.sqlite");
    {
        HistoryStore store;
        ASSERT_TRUE(store.open(path));
        HistoryEntry e;
        e.operation = HistoryOperation::Read;
        e.timeUtcMs = 1797076800000;
        e.ok = true;
        e.resultText = "done";
        // An escape sequence that would set a terminal's title, ended by BEL.
        e.monitorId = "\x1b]0;TITLE\x07";
        // A line break followed by text shaped like the next row of the listing.
        e.monitorName = "x\n2  forged";
        std::vector<HistoryEntry> rows = {e};
        ASSERT_TRUE(store.addMany(rows));
    }
    const CliRun shown = RunCliOnTerminal({"history", "--history", path});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // On the terminal each control character is shown as its code in braces, and the row ends in
    // CR LF.
    EXPECT_NE(shown.out.find("  monitor={27}]0;TITLE{7}  name=x{10}2  forged\r\n"),
              std::string::npos)
        << shown.out;
    // A single line break overall: the one inside the name was escaped.
    EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), 1) << shown.out;

    const CliRun piped = RunCli({"history", "--history", path});
    // Through a pipe, the stored texts go out unchanged, control characters included.
    EXPECT_NE(piped.out.find("  monitor=\x1b]0;TITLE\x07  name=x\n2  forged\n"), std::string::npos);
}

// A command that only reads makes nothing at a mistyped path.
TEST(HistoryCliFile, AMissingHistoryIsAnErrorAndNothingIsMade) {
    TempDir dir;
    // A folder that does not exist, so no history file can be opened under it.
    const std::string folder = dir.file("typo");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"history"}, std::vector<std::string>{"history", "show", "1"}}) {
        std::vector<std::string> full = args;
        full.insert(full.end(), {"--history", folder + "/h.sqlite"});
        const CliRun run = RunCli(full);
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find("there is no history"), std::string::npos) << run.err;
        // Neither command may create the folder or the file.
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
}

TEST(HistoryCliFile, AnUnreadableHistoryIsAnError) {
    TempDir dir;
    // 4096 bytes that the store cannot open as a history.
    WriteFile(dir.file("h.sqlite"), std::string(4096, 'x'));
    const CliRun run = RunCli({"history", "--history", dir.file("h.sqlite")});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("cannot open"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace corvane::test
