// SPDX-License-Identifier: GPL-3.0-or-later
// The key history store: rows in and out, filters and paging, schema, retention, exports, and a
// history that cannot be written (corrupt file, read-only folder, full disk).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "keyimage/defaults.h"
#include "params/unit_data.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Makes a uniquely named folder under the system temp folder and removes it, with everything in
// it, at scope end. The destructor first restores the owner's rights, because tests make folders
// read-only. Errors go to ec, so cleanup does not throw.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "corvane-history-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Starts from the model 50 default, changes two unit-data fields and re-encodes them. It then
// recomputes the check value, so the image stays consistent for checkValueValid.
KeyImage Vtr2Image(const std::string& monitorId, const std::string& userId) {
    KeyImage image = MakeDefaultBuffer(50, 1);
    Vtr2UnitData u = DecodeVtr2UnitData(image);
    u.monitorId = monitorId;
    u.userId = userId;
    EncodeVtr2UnitData(u, image);
    SetBufferCRC(image);
    return image;
}

// Builds an entry for model 50, type 1. Only successful entries carry an image, whose monitor id
// comes from the time (time 0 gives MON-0); failed entries get result code 7. The user id holds an
// ampersand, a comma and quotes, to exercise escaping in the exports.
HistoryEntry Entry(HistoryOperation op, std::int64_t time, bool ok, std::string keyFile = {}) {
    HistoryEntry e;
    e.operation = op;
    e.timeUtcMs = time;
    e.ok = ok;
    e.targetModel = 50;
    e.targetType = 1;
    e.port = "/dev/ttyUSB0";
    e.firmware = "12 rev 3.4";
    e.resultCode = ok ? 0 : 7;
    e.resultText = ok ? "Data Key Read Completed" : "Data Key Read Error: Data Key Not Present";
    e.keyFile = std::move(keyFile);
    if (ok) e.image = Vtr2Image("MON-" + std::to_string(time), "Main & 5th, \"north\"");
    return e;
}

TEST(HistoryStore, RowsComeBackNewestFirstWithTheirImage) {
    TempFolder dir;
    HistoryRecorder recorder;
    // The folder sub does not exist yet, so recording can only succeed if configure or the store
    // makes it.
    recorder.configure(dir.file("sub/history.sqlite"), {});
    HistoryEntry read = Entry(HistoryOperation::Read, 0, true, "/keys/a.key");
    HistoryEntry failed = Entry(HistoryOperation::Read, 0, false);
    // record fills in the entry's id, which the checks below compare with the listed rows.
    ASSERT_TRUE(recorder.record(read)) << recorder.lastError();
    ASSERT_TRUE(recorder.record(failed)) << recorder.lastError();
    HistoryStore& store = *recorder.store();

    // The fourth argument asks for images. Both rows have time 0, so newest-first falls back on
    // the id, and the later insert comes first.
    const auto rows = store.list({}, 10, std::nullopt, true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, failed.id);
    EXPECT_FALSE(rows[0].image);
    EXPECT_EQ(rows[1].image, read.image);
    // The monitor fields are read from the image's unit data, not set on the entry: the user id
    // comes back as monitorName.
    EXPECT_EQ(rows[1].monitorId, "MON-0");
    EXPECT_EQ(rows[1].monitorName, "Main & 5th, \"north\"");
    EXPECT_EQ(rows[1].keyFile, "/keys/a.key");
    EXPECT_EQ(rows[1].firmware, "12 rev 3.4");
    EXPECT_TRUE(rows[1].checkValueValid());
    EXPECT_GT(rows[1].timeUtcMs, 0);
    // A list without images leaves them out.
    EXPECT_FALSE(store.list({}, 10)[1].image);

    // The schema version and the write-ahead log are in the file.
    sqlite3* db = nullptr;
    // Opened straight with SQLite, to check what the store wrote into the file rather than what
    // its API reports.
    ASSERT_EQ(sqlite3_open(dir.file("sub/history.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), HistoryStore::kSchemaVersion);
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST(HistoryStore, FiltersAndPaging) {
    TempFolder dir;
    HistoryStore store;
    ASSERT_TRUE(store.open(dir.file("h.sqlite")));
    std::vector<HistoryEntry> rows;
    for (int i = 0; i < 50; ++i) {
        const auto op = kHistoryOperations[i % 5];
        // Time 1000 * (i / 2) puts two rows on each second. i % 3 != 0 fails rows 0, 3, ..., 48,
        // seventeen in all; every fifth row is a verify or a production write.
        HistoryEntry e = Entry(op, 1000 * (i / 2), i % 3 != 0, i == 17 ? "/keys/Elm.key" : "");
        if (op == HistoryOperation::ProductionWrite) {
            e.runNumber = 4;
            e.runPlace = i;
        }
        // The monitor case below searches text taken from the image, so each entry is described
        // before it is stored.
        DescribeHistoryImage(e);
        rows.push_back(e);
    }
    ASSERT_TRUE(store.addMany(rows));

    struct Case {
        const char* name;
        HistoryFilter filter;
        std::int64_t expected;
    };
    HistoryFilter since;
    // Inclusive lower bound: times 20000 to 24000 are rows 40 to 49, ten in all.
    since.sinceUtcMs = 20000;
    HistoryFilter until;
    // Exclusive upper bound: only times 0 and 1000 (rows 0 to 3) count, not the two rows at 2000.
    until.untilUtcMs = 2000;
    HistoryFilter verify;
    verify.operations = {HistoryOperation::Verify};
    HistoryFilter failed;
    failed.ok = false;
    HistoryFilter text;
    // Matches /keys/Elm.key on row 17 whatever the case.
    text.text = "elm";
    HistoryFilter monitor;
    // Only rows 46 and 47 have time 23000; both succeeded, so both carry MON-23000.
    monitor.text = "mon-23";
    HistoryFilter run;
    run.runNumber = 4;
    HistoryFilter wildcard;
    // The percent sign must be matched as a literal character; as a wildcard it would match all
    // fifty rows.
    wildcard.text = "%";
    HistoryFilter otherTarget;
    otherTarget.targetModel = 40;
    const Case cases[] = {
        {"all", {}, 50},
        {"since", since, 10},
        {"until", until, 4},
        {"verify", verify, 10},
        {"failed", failed, 17},
        {"key file", text, 1},
        {"monitor", monitor, 2},
        {"run", run, 10},
        {"a % is no wildcard", wildcard, 0},
        {"target", otherTarget, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.count(c.filter).value_or(-1), c.expected) << c.name;
        // The limit of 100 is above every count, so list must return exactly as many rows as count
        // reports.
        EXPECT_EQ(store.list(c.filter, 100).size(), static_cast<std::size_t>(c.expected)) << c.name;
    }

    // Pages of 7 after the last row of the previous page give every row once, newest first.
    std::vector<std::int64_t> seen;
    // Each page resumes after the time and id of the previous page's last row. Fifty rows are
    // seven pages of 7 plus one of 1, and that short page ends the loop.
    std::optional<HistoryCursor> after;
    while (true) {
        const auto page = store.list({}, 7, after);
        for (const auto& e : page) seen.push_back(e.id);
        if (page.size() < 7) break;
        after = HistoryCursor{page.back().timeUtcMs, page.back().id};
    }
    ASSERT_EQ(seen.size(), 50u);
    // Equal times (two rows a second) fall back on the row number.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i - 1] - 1);
    // Paging under a filter.
    const auto firstFailed = store.list(failed, 5);
    // Of the 17 failed rows, a first page of 5 leaves 12 after its last row.
    const auto nextFailed =
        store.list(failed, 100, HistoryCursor{firstFailed.back().timeUtcMs, firstFailed.back().id});
    EXPECT_EQ(nextFailed.size(), 12u);

    // Run 4 is the highest stored, so the next run is 5.
    EXPECT_EQ(store.nextRunNumber().value_or(0), 5);
    EXPECT_TRUE(store.find(rows[3].id).has_value()) << store.lastError();
    // 9999 is beyond every stored id, so find gives no row.
    EXPECT_FALSE(store.find(9999).has_value());
}

// Eleven writes, one a day from ten days back to today, each one second before its day's step. The
// first retention value bounds by days and the second by rows, as the counts show; a zero leaves
// that bound off.
TEST(HistoryStore, RetentionKeepsTheNewestRowsOrDays) {
    TempFolder dir;
    HistoryStore store;
    ASSERT_TRUE(store.open(dir.file("h.sqlite")));
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    std::vector<HistoryEntry> rows;
    for (int day = 10; day >= 0; --day)
        rows.push_back(Entry(HistoryOperation::Write, now - day * 86400000LL - 1000, true));
    ASSERT_TRUE(store.addMany(rows));
    store.setRetention({3, 0});
    ASSERT_TRUE(store.prune());
    EXPECT_EQ(store.count({}).value_or(-1), 3);  // today, yesterday, the day before
    store.setRetention({0, 2});
    HistoryEntry more = Entry(HistoryOperation::Read, now, true);
    // add prunes by itself. With a bound of 2 rows, adding a fourth row leaves the new row and the
    // newest older one.
    ASSERT_TRUE(store.add(more));
    const auto left = store.list({}, 10);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].id, more.id);
    ASSERT_TRUE(store.clear());
    EXPECT_EQ(store.count({}).value_or(-1), 0);
}

TEST(HistoryStore, ANewerSchemaIsLeftAlone) {
    TempFolder dir;
    const std::string path = dir.file("h.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // An empty file whose only mark is a user_version higher than the store knows.
    sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::ifstream in(path, std::ios::binary);
    const std::string before(std::istreambuf_iterator<char>(in), {});
    // The newer file must be refused for both kinds of access, and in each case the error must say
    // why.
    for (const HistoryAccess access : {HistoryAccess::Write, HistoryAccess::Read}) {
        HistoryStore store;
        EXPECT_FALSE(store.open(path, access));
        EXPECT_NE(store.lastError().find("newer version"), std::string::npos) << store.lastError();
    }
    // Not even the journal mode changed.
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), before);
    // No -wal file means the store did not switch the file to write-ahead logging before refusing
    // it.
    EXPECT_FALSE(fs::exists(path + "-wal"));
}

// Key images are for their owner alone: a new folder 0700, the database and its -wal and
// -shm 0600, whatever the umask.
TEST(HistoryStore, ANewHistoryIsPrivate) {
    TempFolder dir;
    // With umask 0, the 0700 and 0600 modes can only come from the store itself; the old umask is
    // restored right after the open.
    const mode_t old = umask(0);
    HistoryStore store;
    const bool opened = store.open(dir.file("a/b/h.sqlite"));
    umask(old);
    ASSERT_TRUE(opened) << store.lastError();
    HistoryEntry e = Entry(HistoryOperation::Read, 1, true);
    // The add makes SQLite create the -wal and -shm files, so their modes can be checked too.
    ASSERT_TRUE(store.add(e)) << store.lastError();
    auto mode = [](const fs::path& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(dir.path() / "a"), 0700u);
    EXPECT_EQ(mode(dir.path() / "a/b"), 0700u);
    for (const char* name : {"h.sqlite", "h.sqlite-wal", "h.sqlite-shm"})
        EXPECT_EQ(mode(dir.path() / "a/b" / name), 0600u) << name;
}

// Reading makes nothing at a missing path, and lists a history in a folder it cannot write.
TEST(HistoryStore, ReadingMakesNothingAndReadsAReadOnlyFolder) {
    TempFolder dir;
    HistoryStore missing;
    // A read-only open of a missing path fails without making the missing folder or the file.
    EXPECT_FALSE(missing.open(dir.file("typo/h.sqlite"), HistoryAccess::Read));
    EXPECT_FALSE(fs::exists(dir.path() / "typo"));
    EXPECT_FALSE(missing.open(dir.file("h.sqlite"), HistoryAccess::Read));
    EXPECT_FALSE(fs::exists(dir.path() / "h.sqlite"));

    const fs::path folder = dir.path() / "ro";
    fs::create_directory(folder);
    {
        HistoryStore store;
        ASSERT_TRUE(store.open((folder / "h.sqlite").string())) << store.lastError();
        HistoryEntry e = Entry(HistoryOperation::Read, 1, true);
        ASSERT_TRUE(store.add(e)) << store.lastError();
    }
    // Root writes into any folder whatever its mode: it gets a read-only bind mount instead.
    bool mounted = false;
    if (geteuid() == 0) {
        // Binds the folder onto itself, then remounts that bind read-only.
        mounted =
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        if (!mounted) GTEST_SKIP() << "root needs a read-only mount, which failed";
    } else {
        // Without root, owner read and execute only, so nothing new can be made in the folder.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    HistoryStore store;
    EXPECT_TRUE(store.open((folder / "h.sqlite").string(), HistoryAccess::Read))
        << store.lastError();
    // The read-only open still sees the one row added above.
    EXPECT_EQ(store.count({}).value_or(-1), 1) << store.lastError();
    EXPECT_EQ(store.list({}, 10).size(), 1u);
    if (mounted) umount2(folder.c_str(), MNT_DETACH);
}

// A history kept busy past the busy time-out loses no record: it is kept and written when the
// history is free; and a record never turns into a long prune of a lowered retention.
TEST(HistoryStore, ABusyHistoryDropsNoRecord) {
    TempFolder dir;
    const std::string path = dir.file("h.sqlite");
    HistoryRecorder recorder;
    recorder.configure(path, {});
    ASSERT_NE(recorder.store(), nullptr);
    // The child takes SQLite's write lock with BEGIN IMMEDIATE and holds it for 12 seconds,
    // announcing it with a .locked file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another program holds the write lock longer than anyone waits.
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        std::ofstream(path + ".locked") << "1";
        sleep(12);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        _exit(0);
    }
    while (!fs::exists(path + ".locked")) usleep(10000);
    HistoryEntry e = Entry(HistoryOperation::Read, 1, true);
    // record still succeeds: the entry is kept as pending instead of being dropped.
    EXPECT_TRUE(recorder.record(e)) << recorder.lastError();
    EXPECT_EQ(recorder.pending(), 1u);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Once the child has committed and exited, the lock is free and flush writes the kept entry.
    EXPECT_TRUE(recorder.flush());
    EXPECT_EQ(recorder.pending(), 0u);
    EXPECT_EQ(recorder.store()->count({}).value_or(-1), 1);
    // Waiting on a lock is no failure, so there is nothing to tell the user.
    EXPECT_FALSE(recorder.takeFirstFailure());
}

// 5000 failed rows at times 0 to 4999 with a bound of 10 rows: 4990 are beyond it. One add trims
// only a few, leaving more than 4900. prune then removes the rest over several steps, passing a
// count to the callback each time.
TEST(HistoryStore, ARecordPrunesAFewRowsAtMost) {
    TempFolder dir;
    HistoryStore store;
    ASSERT_TRUE(store.open(dir.file("h.sqlite")));
    std::vector<HistoryEntry> rows;
    for (int i = 0; i < 5000; ++i) rows.push_back(Entry(HistoryOperation::Read, i, false));
    ASSERT_TRUE(store.addMany(rows));
    store.setRetention({0, 10});
    EXPECT_EQ(store.countBeyond(store.retention()).value_or(-1), 4990);
    HistoryEntry e = Entry(HistoryOperation::Read, 6000, true);
    ASSERT_TRUE(store.add(e));
    const std::int64_t left = store.count({}).value_or(-1);
    EXPECT_GT(left, 4900);
    std::vector<std::int64_t> seen;
    ASSERT_TRUE(store.prune([&](std::int64_t done) {
        seen.push_back(done);
        return true;
    }));
    EXPECT_EQ(store.count({}).value_or(-1), 10);
    EXPECT_FALSE(seen.empty());  // in several transactions
    EXPECT_EQ(store.countBeyond(store.retention()).value_or(-1), 0);
}

// Two programs in production mode at once, both begun before either wrote a key, get runs of
// their own; a history of the first schema keeps its runs' numbers when it is brought up to
// date, and a cleared history never hands out an old number again.
TEST(HistoryStore, RunNumbersAreNeverShared) {
    TempFolder dir;
    const std::string path = dir.file("h.sqlite");
    HistoryStore first;
    HistoryStore second;
    ASSERT_TRUE(first.open(path)) << first.lastError();
    ASSERT_TRUE(second.open(path)) << second.lastError();
    // Two stores on one file: each nextRunNumber call hands out a new number, so the second store
    // gets 2. A stored run 7 moves the next number past it, to 8, and clear keeps the counter, so
    // 9 follows.
    EXPECT_EQ(first.nextRunNumber(), 1);
    EXPECT_EQ(second.nextRunNumber(), 2);
    HistoryEntry e = Entry(HistoryOperation::ProductionWrite, 0, true);
    e.runNumber = 7;
    ASSERT_TRUE(first.add(e)) << first.lastError();
    EXPECT_EQ(second.nextRunNumber(), 8);
    ASSERT_TRUE(first.clear()) << first.lastError();
    EXPECT_EQ(first.nextRunNumber(), 9);
}

TEST(HistoryStore, AFirstSchemaHistoryKeepsItsRuns) {
    TempFolder dir;
    const std::string path = dir.file("h.sqlite");
    {
        HistoryStore store;
        ASSERT_TRUE(store.open(path)) << store.lastError();
        HistoryEntry e = Entry(HistoryOperation::ProductionWrite, 0, true);
        e.runNumber = 3;
        ASSERT_TRUE(store.add(e)) << store.lastError();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Dropping runs and setting user_version to 1 turns the file into a first-schema history.
    // Reopening must derive the next run from the stored rows: run 3 gives 4.
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE runs; PRAGMA user_version=1", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    HistoryStore store;
    ASSERT_TRUE(store.open(path)) << store.lastError();
    EXPECT_EQ(store.list({}, 10).size(), 1u);
    EXPECT_EQ(store.nextRunNumber(), 4);
}

// The second schema as it was shipped, with three rows (ids 1, 2 and 5: rows 3 and 4 were
// pruned) and the image of row 2.
constexpr const char* kSecondSchema =
    "CREATE TABLE operations(id INTEGER PRIMARY KEY, time_utc INTEGER NOT NULL,"
    " operation TEXT NOT NULL, target_model INTEGER NOT NULL, target_type INTEGER NOT NULL,"
    " port TEXT NOT NULL, firmware TEXT NOT NULL, result_code INTEGER NOT NULL,"
    " result_text TEXT NOT NULL, ok INTEGER NOT NULL, key_file TEXT NOT NULL,"
    " monitor_id TEXT NOT NULL, monitor_name TEXT NOT NULL, search TEXT NOT NULL,"
    " check_value INTEGER, check_value_valid INTEGER, run_number INTEGER NOT NULL DEFAULT 0,"
    " run_place INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX operations_time ON operations(time_utc, id);"
    "CREATE INDEX operations_run ON operations(run_number) WHERE run_number > 0;"
    "CREATE INDEX operations_search ON operations(search);"
    "CREATE TABLE images(id INTEGER PRIMARY KEY, image BLOB NOT NULL);"
    "CREATE TRIGGER operations_deleted AFTER DELETE ON operations"
    " BEGIN DELETE FROM images WHERE id = old.id; END;"
    "CREATE TABLE runs(run_number INTEGER PRIMARY KEY, started_utc INTEGER NOT NULL);"
    "INSERT INTO operations VALUES(1, 1000, 'read', 50, 1, '/dev/ttyUSB0', '', 0, 'done', 1,"
    " '/keys/CAFÉ.key', 'MON-1', 'North', '/keys/cafÉ.key\nmon-1\nnorth', NULL, NULL, 0, 0);"
    "INSERT INTO operations VALUES(2, 2000, 'production write', 50, 1, '/dev/ttyUSB0', '', 0,"
    " 'done', 1, '', 'MON-2', '', '\nmon-2\n', 4660, 0, 6, 1);"
    "INSERT INTO operations VALUES(5, 3000, 'verify', 50, 1, '/dev/ttyUSB0', '', 0, 'done', 1,"
    " '', 'MON-5', '', '\nmon-5\n', NULL, NULL, 0, 0);"
    "INSERT INTO images VALUES(2, zeroblob(512));"
    "INSERT INTO runs VALUES(6, 2000);"
    "PRAGMA user_version=2;";

// Runs one query on its own connection and collects the text of each row's last column, with NULL
// read as an empty string. An open or prepare failure gives an empty list, which the callers'
// ASSERT_FALSE(empty) catches.
std::vector<std::string> QueryTexts(const std::string& path, const char* sql) {
    std::vector<std::string> texts;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return texts;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(s, sqlite3_column_count(s) - 1);
            texts.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
    }
    // sqlite3_finalize accepts a null statement, so this is harmless when prepare failed.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return texts;
}

// Checks the text form of a version 4 UUID: 36 characters, dashes at 8, 13, 18 and 23, lower-case
// hex elsewhere, '4' at 14, and one of 8, 9, a or b at 19.
bool IsUuid4(const std::string& uid) {
    if (uid.size() != 36 || uid[14] != '4' ||
        std::string("89ab").find(uid[19]) == std::string::npos)
        return false;
    for (std::size_t i = 0; i < uid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (uid[i] == '-')) return false;
        if (!dash && std::string("0123456789abcdef").find(uid[i]) == std::string::npos)
            return false;
    }
    return true;
}

// A second-schema history brought up to date keeps its rows, ids, images and runs; every row
// gets an id of its own beyond this history and is marked unsent; the searched texts are folded
// again; and from then on no row id is handed out twice, not even after a clear.
TEST(HistoryStore, ASecondSchemaHistoryIsBroughtUpToDate) {
    TempFolder dir;
    const std::string path = dir.file("h.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Writes the second-schema file by hand, tables, rows and user_version 2 together.
    ASSERT_EQ(sqlite3_exec(db, kSecondSchema, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    HistoryStore store;
    ASSERT_TRUE(store.open(path)) << store.lastError();
    // Newest first by time: ids 5, 2 and 1 at times 3000, 2000 and 1000.
    const auto rows = store.list({}, 10, std::nullopt, true);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, 5);
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_EQ(rows[1].runNumber, 6);
    EXPECT_TRUE(rows[1].image.has_value());
    EXPECT_EQ(rows[2].id, 1);
    for (const auto& e : rows) {
        EXPECT_TRUE(IsUuid4(e.uid)) << e.uid;
        EXPECT_FALSE(e.agencySent);
    }
    EXPECT_NE(rows[0].uid, rows[1].uid);
    EXPECT_NE(rows[1].uid, rows[2].uid);
    HistoryFilter cafe;
    cafe.text = "café";
    // Only row 1 has CAFÉ in its key file, and its stored search text kept the capital É. A count
    // of 1 for café shows the texts were folded again on upgrade.
    EXPECT_EQ(store.count(cafe).value_or(-1), 1);
    // Run 6 from the runs table is kept, so the next run is 7.
    EXPECT_EQ(store.nextRunNumber().value_or(0), 7);

    HistoryEntry added = Entry(HistoryOperation::Read, 4000, true);
    ASSERT_TRUE(store.add(added)) << store.lastError();
    // New ids continue after the highest existing id, 5.
    EXPECT_EQ(added.id, 6);
    EXPECT_TRUE(IsUuid4(added.uid)) << added.uid;
    ASSERT_TRUE(store.clear()) << store.lastError();
    HistoryEntry afterClear = Entry(HistoryOperation::Read, 5000, true);
    ASSERT_TRUE(store.add(afterClear)) << store.lastError();
    // After clear the table is empty, yet the id is 7, not 1: an id once used is not handed out
    // again.
    EXPECT_EQ(afterClear.id, 7);
    EXPECT_EQ(store.find(7)->uid, afterClear.uid);

    // The upgrade leaves user_version at 3.
    EXPECT_EQ(QueryTexts(path, "PRAGMA user_version"), std::vector<std::string>{"3"});
    // The agency's look-ups are served by indexes: unsent rows in order, a row by its uid.
    const auto unsent =
        QueryTexts(path,
                   "EXPLAIN QUERY PLAN SELECT id FROM operations WHERE agency_sent = 0 "
                   "ORDER BY id LIMIT 100");
    ASSERT_FALSE(unsent.empty());
    // The detail column of the query plan names the index SQLite chose.
    EXPECT_NE(unsent[0].find("operations_unsent"), std::string::npos) << unsent[0];
    const auto byUid =
        QueryTexts(path, "EXPLAIN QUERY PLAN SELECT id FROM operations WHERE uid = 'x'");
    ASSERT_FALSE(byUid.empty());
    EXPECT_NE(byUid[0].find("operations_uid"), std::string::npos) << byUid[0];
}

TEST(HistoryStore, SearchesFoldCaseBeyondAscii) {
    struct Case {
        const char* typed;
        const char* folded;
    };
    // Latin, Greek and Cyrillic capitals fold to lower case, ẞ folds to ß and final ς to σ. The ×
    // sign and İ stay as they are, and bytes that are not UTF-8 pass through unchanged.
    const Case cases[] = {
        {"MON-17", "mon-17"},
        {"CAFÉ", "café"},
        {"ÀÖØÞ ×", "àöøþ ×"},
        {"ŁÓDŹ ĞİŸ", "łódź ğİÿ"},
        {"STRAẞE", "straße"},
        {"ΟΔΌΣ Σ", "οδόσ σ"},
        {"ς", "σ"},
        {"УЛИЦА ЁЖ Ї", "улица ёж ї"},
        {"\xff\xfe A", "\xff\xfe a"},  // not UTF-8: kept byte for byte
    };
    for (const Case& c : cases) EXPECT_EQ(HistorySearchText(c.typed), c.folded) << c.typed;
}

// A history that cannot be written: the recorder fails, says why, and wants the user told once.
void ExpectFailsOnce(HistoryRecorder& recorder, const char* what) {
    // The first failing record raises the flag that takeFirstFailure returns once. A second
    // failure on the same recorder leaves it clear, so the user is told a single time.
    HistoryEntry e = Entry(HistoryOperation::Write, 0, true);
    EXPECT_FALSE(recorder.record(e)) << what;
    EXPECT_FALSE(recorder.lastError().empty()) << what;
    EXPECT_TRUE(recorder.takeFirstFailure()) << what;
    HistoryEntry again = Entry(HistoryOperation::Write, 0, true);
    EXPECT_FALSE(recorder.record(again)) << what;
    EXPECT_FALSE(recorder.takeFirstFailure()) << what;
}

TEST(HistoryStore, ACorruptFileFailsOnce) {
    TempFolder dir;
    const std::string path = dir.file("h.sqlite");
    // 4096 bytes of 'x' carry no SQLite header, so opening the file fails.
    std::ofstream(path) << std::string(4096, 'x');
    HistoryRecorder recorder;
    recorder.configure(path, {});
    ExpectFailsOnce(recorder, "corrupt");
    // The file is not replaced: it may be worth rescuing.
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4096, 'x'));
}

TEST(HistoryStore, AReadOnlyFolderFailsOnce) {
    TempFolder dir;
    const fs::path folder = dir.path() / "ro";
    fs::create_directory(folder);
    // Root writes into any folder whatever its mode: it gets a read-only mount instead.
    const bool mounted =
        geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    if (geteuid() == 0 && !mounted) GTEST_SKIP() << "root needs a read-only mount, which failed";
    if (!mounted) fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    HistoryRecorder recorder;
    recorder.configure((folder / "h.sqlite").string(), {});
    ExpectFailsOnce(recorder, "read-only");
    if (mounted) umount2(folder.c_str(), MNT_DETACH);
}

TEST(HistoryStore, AFolderThatCannotBeMadeFailsOnce) {
    TempFolder dir;
    std::ofstream(dir.file("file")) << "x";
    HistoryRecorder recorder;
    // A path under a regular file: even root cannot make that folder.
    recorder.configure(dir.file("file/h.sqlite"), {});
    ExpectFailsOnce(recorder, "no folder");
}

TEST(HistoryStore, AFullDiskFailsOnce) {
    TempFolder dir;
    const fs::path mountPoint = dir.path() / "small";
    fs::create_directory(mountPoint);
    // Root is needed to mount a small tmpfs; without it the test is skipped.
    if (geteuid() != 0 ||
        mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
        GTEST_SKIP() << "a full disk needs a small tmpfs mount, which needs root and mount "
                        "rights";
    }
    const std::string path = (mountPoint / "h.sqlite").string();
    {
        HistoryRecorder recorder;
        recorder.configure(path, {});
        bool failed = false;
        // 512 bytes a row: the 64 KB disk is full within a few hundred rows.
        for (int i = 0; i < 1000 && !failed; ++i) {
            HistoryEntry e = Entry(HistoryOperation::Write, i, true);
            failed = !recorder.record(e);
        }
        // The loop stops at the first failing record, which must come within 1000 rows.
        EXPECT_TRUE(failed);
        EXPECT_TRUE(recorder.takeFirstFailure());
        // Only one failure happened, and its flag was cleared by the first read.
        EXPECT_FALSE(recorder.takeFirstFailure());
    }
    // The recorder's block has closed, so nothing still holds the file when unmounting.
    umount2(mountPoint.c_str(), MNT_DETACH);
}

// Parent and child each add 300 rows to one file at once. No add may fail under the other's locks,
// and exactly the child's 300 rows are reads.
TEST(HistoryStore, TwoProcessesWriteAtOnce) {
    TempFolder dir;
    const std::string path = dir.file("h.sqlite");
    {
        // Opened and closed first, so the file and schema exist before both processes race.
        HistoryStore first;
        ASSERT_TRUE(first.open(path));
    }
    constexpr int kRows = 300;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HistoryStore store;
        int failures = store.open(path) ? 0 : 1;
        for (int i = 0; i < kRows; ++i) {
            HistoryEntry e = Entry(HistoryOperation::Read, 1, true);
            if (!store.add(e)) ++failures;
        }
        // _exit skips gtest's teardown in the child; the exit status tells the parent whether any
        // add failed.
        _exit(failures == 0 ? 0 : 1);
    }
    HistoryStore store;
    ASSERT_TRUE(store.open(path));
    int failures = 0;
    for (int i = 0; i < kRows; ++i) {
        HistoryEntry e = Entry(HistoryOperation::Write, 2, true);
        if (!store.add(e)) ++failures;
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(failures, 0) << store.lastError();
    HistoryFilter reads;
    reads.operations = {HistoryOperation::Read};
    EXPECT_EQ(store.count({}).value_or(-1), 2 * kRows);
    EXPECT_EQ(store.count(reads).value_or(-1), kRows);
}

// A minimal RFC 4180 reader: fields with quotes, commas and doubled quotes; CR LF rows.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                rows.back().back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                rows.back().back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.emplace_back(1);
            ++i;
        } else {
            rows.back().back() += c;
        }
    }
    if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
    return rows;
}

// Turns hex text back into an image, two digits a byte. A text shorter than 2 * kKeySize digits
// makes substr or stoi throw.
KeyImage FromHex(const std::string& hex) {
    KeyImage image{};
    for (std::size_t i = 0; i < kKeySize; ++i)
        image[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return image;
}

TEST(HistoryStore, CsvAndJsonReadBack) {
    // The key file has backslashes, quotes and a comma to test CSV quoting. The second row failed,
    // so it has no image.
    std::vector<HistoryEntry> rows = {
        Entry(HistoryOperation::Read, 1797156755332, true, "C:\\keys\\a \"b\", c.key"),
        Entry(HistoryOperation::Read, 1797156755400, false)};
    rows[0].id = 7;
    rows[0].runNumber = 3;
    rows[0].runPlace = 12;
    rows[1].id = 8;
    DescribeHistoryImage(rows[0]);

    // The same true argument goes to the header and to each row, so their columns line up.
    std::string csv = HistoryCsvHeader(true);
    for (const auto& e : rows) csv += HistoryCsvRow(e, true);
    const auto table = ParseCsv(csv);
    // A header plus two rows. Each row must have the header's field count, or the lookups by name
    // would read the wrong column.
    ASSERT_EQ(table.size(), 3u);
    const auto& header = table[0];
    for (const auto& row : table) ASSERT_EQ(row.size(), header.size());
    auto field = [&](std::size_t row, const std::string& name) {
        const auto at = std::find(header.begin(), header.end(), name);
        EXPECT_NE(at, header.end()) << name;
        return table[row][static_cast<std::size_t>(at - header.begin())];
    };
    EXPECT_EQ(field(1, "id"), "7");
    EXPECT_EQ(field(1, "operation"), "read");
    EXPECT_EQ(field(1, "target"), "VTR-3316");
    EXPECT_EQ(field(1, "key_file"), "C:\\keys\\a \"b\", c.key");
    EXPECT_EQ(field(1, "monitor_name"), "Main & 5th, \"north\"");
    EXPECT_EQ(field(1, "ok"), "ok");
    EXPECT_EQ(field(1, "run"), "3");
    EXPECT_EQ(field(1, "place"), "12");
    // The image column, read back from hex, equals the stored image byte for byte.
    EXPECT_EQ(FromHex(field(1, "image")), *rows[0].image);
    EXPECT_EQ(field(2, "ok"), "failed");
    EXPECT_EQ(field(2, "image"), "");
    EXPECT_EQ(field(2, "result"), "Data Key Read Error: Data Key Not Present");

    // A failed row gets a null image and no run key at all, while row 7 carries its run number.
    const auto json = nlohmann::json::parse(HistoryJson(rows));
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0]["id"], 7);
    EXPECT_EQ(json[0]["timeUtcMs"], 1797156755332);
    EXPECT_EQ(json[0]["keyFile"], "C:\\keys\\a \"b\", c.key");
    EXPECT_EQ(json[0]["run"], 3);
    EXPECT_EQ(FromHex(json[0]["image"].get<std::string>()), *rows[0].image);
    EXPECT_EQ(json[0]["checkValueValid"], true);
    EXPECT_TRUE(json[1]["image"].is_null());
    EXPECT_FALSE(json[1].contains("run"));

    // Any byte a key may hold comes out as valid JSON: controls escaped, what is not UTF-8
    // replaced.
    rows[1].monitorName = std::string("a\x01\"\\\t\xff\xc3\xa9\xe2\x82", 10);
    const auto odd = nlohmann::json::parse(HistoryJson(rows));
    EXPECT_EQ(odd[1]["monitorName"], "a\x01\"\\\t\xef\xbf\xbd\xc3\xa9\xef\xbf\xbd\xef\xbf\xbd");
    // Exporting no entries still gives JSON that parses, with no elements.
    EXPECT_EQ(nlohmann::json::parse(HistoryJson({})).size(), 0u);
}

// Local time in UTC for as long as it lives.
struct UtcZone {
    UtcZone() {
        // Copied, because the text getenv points to may not outlive the setenv below.
        if (const char* tz = std::getenv("TZ")) old = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone() {
        if (old) {
            setenv("TZ", old->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    std::optional<std::string> old;
};

TEST(HistoryStore, KeyFilesUnderTheHomeFolderNameNoUser) {
    const char* old = std::getenv("HOME");
    const std::string saved = old != nullptr ? old : "";
    setenv("HOME", "/home/jo", 1);
    // Only a path inside the home folder is shortened to ~. /home/joe merely shares the text
    // /home/jo, so it is kept whole.
    EXPECT_EQ(HistoryKeyFileText("/home/jo/keys/a.key"), "~/keys/a.key");
    EXPECT_EQ(HistoryKeyFileText("/home/joe/keys/a.key"), "/home/joe/keys/a.key");
    EXPECT_EQ(HistoryKeyFileText("/srv/keys/a.key"), "/srv/keys/a.key");
    EXPECT_EQ(HistoryKeyFileText(""), "");
    setenv("HOME", saved.c_str(), 1);
}

// Under UTC a date alone is its midnight, or with the second argument true the next midnight:
// 2026-12-13 gives 1797120000000, or 86400000 ms later. A time with minutes is taken as given
// either way.
TEST(HistoryStore, TimeTexts) {
    const UtcZone utc;
    EXPECT_EQ(ParseHistoryTime("2026-12-13", false).value_or(0), 1797120000000);
    EXPECT_EQ(ParseHistoryTime("2026-12-13", true).value_or(0), 1797206400000);
    EXPECT_EQ(ParseHistoryTime("2026-12-13 10:15", true).value_or(0), 1797156900000);
    EXPECT_EQ(ParseHistoryTime("2026-12-13T10:15:30", false).value_or(0), 1797156930000);
    // As the exports write it, from any zone.
    EXPECT_EQ(ParseHistoryTime("2026-12-13T11:15:30.123+01:00", false).value_or(0), 1797156930123);
    EXPECT_EQ(ParseHistoryTime("2026-12-13T05:15:30-0500", false).value_or(0), 1797156930000);
    EXPECT_EQ(ParseHistoryTime("2026-12-13T10:15:30Z", false).value_or(0), 1797156930000);
    EXPECT_EQ(ParseHistoryTime("2028-02-29", false).value_or(0), 1835395200000);
    // Today's UTC midnight in milliseconds, from whole days since the epoch.
    const std::int64_t midnight = static_cast<std::int64_t>(std::time(nullptr)) / 86400 * 86400000;
    EXPECT_EQ(ParseHistoryTime("today", false), midnight);
    EXPECT_EQ(ParseHistoryTime("today", true), midnight + 86400000);
    EXPECT_EQ(ParseHistoryTime("yesterday", false), midnight - 86400000);
    EXPECT_EQ(ParseHistoryTime("yesterday", true), midnight);
    // Each must be refused: month 13, hour 25, days past the month's end (29 February 2026
    // included), trailing text, a dangling fraction, a stray sign and an offset of +24:00.
    // 2028-02-29 above is accepted as a leap day.
    for (const char* bad :
         {"", "2026-13-01", "2026-12-13 25:00", "tomorrow", "2026-12-13x",
          "2026-12-13 10:15:30 extra", "2026-02-31", "2026-02-29", "2026-04-31",
          "2026-12-13T10:15Z+", "2026-12-13T10:15:30.", "2026-12-13T10:15+24:00"}) {
        EXPECT_FALSE(ParseHistoryTime(bad, false)) << bad;
    }
    // The local text has neither milliseconds nor offset; the ISO text keeps the milliseconds and
    // writes UTC as +00:00.
    EXPECT_EQ(HistoryLocalTimeText(1797156930123), "2026-12-13 10:15:30");
    EXPECT_EQ(HistoryIsoTimeText(1797156930123), "2026-12-13T10:15:30.123+00:00");
    // The name takes a hyphen here, while the stored operation text has a space.
    EXPECT_EQ(HistoryOperationFromName("production-write"), HistoryOperation::ProductionWrite);
    EXPECT_FALSE(HistoryOperationFromName("erase"));
}

}  // namespace
}  // namespace corvane
