// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli against the simulator and the test program's own server: a key read that is not
// the key last written for its monitor ID, key commands while the agency record is down or
// never answers, and the agency command's own listing.
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agency/agency_client.h"
#include "agency_fixture.h"
#include "cli_runner.h"
#include "history/history_store.h"
#include "keyimage/defaults.h"
#include "params/unit_data.h"
#include "reports/key_diff.h"
#include "silent_agency.h"
#include "sim_process.h"

namespace corvane::test {
namespace {

// A Vtr-3316 key of a monitor ID; minFlash tells two keys of one monitor apart.
KeyImage MonitorKey(const std::string& monitorId, std::uint8_t minFlash) {
    // The monitor ID and minFlash are encoded into the image before SetBufferCRC runs, so the
    // check value is computed over the already changed unit data.
    KeyImage image = MakeDefaultBuffer(50, 1);
    Vtr2UnitData unit = DecodeVtr2UnitData(image);
    unit.monitorId = monitorId;
    unit.minFlash = minFlash;
    EncodeVtr2UnitData(unit, image);
    SetBufferCRC(image);
    return image;
}

// Counts newline characters only, so each ended line counts once and text without a final newline
// adds nothing; the tests use it to require an exact number of messages on stderr.
std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class AgencyCli : public AgencyTest {
  protected:
    // Call before run(): the key is written into the temporary folder and the simulator is started
    // on that file, so every later command reads this key from the simulated device. ASSERT_TRUE
    // ends only this helper on failure.
    void start(const KeyImage& key) {
        WriteImageFile(file("sim.bin"), key);
        ASSERT_TRUE(sim_.start(QStringList{"--key", QString::fromStdString(file("sim.bin"))}));
    }
    std::string file(const char* name) const { return dir_.filePath(name).toStdString(); }
    // The caller's own arguments come first, then the simulator's device path, no open delay, the
    // history database and the given agency text. Every run of one test shares the same h.sqlite,
    // so operations from earlier runs are still in it.
    CliRun run(std::vector<std::string> a, const std::string& agency) {
        a.insert(a.end(), {"--device", sim_.path(), "--open-delay", "0", "--history",
                           file("h.sqlite"), "--agency", agency});
        return RunCli(a);
    }
    // The agency's record of a write of the image for its monitor ID, sent by another laptop.
    void recordWrite(const KeyImage& image, const std::string& monitorId, long long uid = 99,
                     std::int64_t time = 1797076800000) {
        // The write is recorded as another role on another station, which is why the CLI warning
        // is expected to say 'by tech2 on laptop-2'.
        ensureUser("tech2", "corvane_technician");
        AgencyClient other(conninfo("tech2", "secret-tech2"), "laptop-2");
        AgencyRecord r;
        // With the default uid of 99, a second recordWrite in the same test must pass another
        // number, or add would count nothing new and the ASSERT_EQ with 1 would fail.
        r.uid = TestUid(uid);
        r.entry.id = 1;
        r.entry.timeUtcMs = time;
        r.entry.operation = HistoryOperation::Write;
        r.entry.ok = true;
        r.entry.monitorId = monitorId;
        r.entry.image = image;
        ASSERT_EQ(other.add({r}), 1u) << other.lastError();
    }

    QTemporaryDir dir_;
    SimProcess sim_;
};

TEST_F(AgencyCli, AReadThatIsNotTheKeyWrittenIsNamedOnce) {
    const KeyImage written = MonitorKey("MAIN-5TH", 6);
    const KeyImage inCabinet = MonitorKey("MAIN-5TH", 9);
    recordWrite(written, "MAIN-5TH");
    start(inCabinet);

    auto r = run({"read", "-o", file("back.key")}, admin_conninfo());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Data Key Read Completed\n");
    // The read still succeeds with status 0 and its normal stdout line; the drift shows only as
    // exactly one stderr line naming the monitor, the writer, the station and the number of
    // differences.
    ASSERT_EQ(Lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("warning: the key of monitor 'MAIN-5TH' is not the key last written"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("by tech2 on laptop-2"), std::string::npos) << r.err;
    // The expected count is computed with KeyDifferences on the two keys rather than fixed, so the
    // check does not depend on how many fields minFlash 6 against 9 changes.
    const std::size_t differences = KeyDifferences(written, inCabinet, Family::Vtr2).size();
    EXPECT_NE(r.err.find(": " + std::to_string(differences) + " difference"), std::string::npos)
        << r.err;

    // With --fail-on-drift the same finding gives status 1, for read and for verify alike, while
    // verify still reports that the key equals the file just read back.
    r = run({"read", "-o", file("back.key"), "--fail-on-drift"}, admin_conninfo());
    EXPECT_EQ(r.status, 1) << r.err;
    r = run({"verify", file("back.key"), "--fail-on-drift"}, admin_conninfo());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "Data Key is the same as the buffer\n");

    // Every operation of the three commands arrived.
    AgencyClient admin(admin_conninfo(), "s");
    // Two reads and one verify from the runs above, plus the write recorded by tech2, make the
    // four rows on this monitor's timeline.
    EXPECT_EQ(admin.timeline("MAIN-5TH", 100).size(), 4u);

    // Once the key in the cabinet is the key last written, there is nothing to say.
    recordWrite(inCabinet, "MAIN-5TH", 100, 1797080400000);
    r = run({"read", "-o", file("back.key"), "--fail-on-drift"}, admin_conninfo());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(AgencyCli, KeysWithoutAMonitorIdAreNeverCompared) {
    // Both keys have an empty monitor ID and differ in minFlash, yet no warning appears and
    // --fail-on-drift does not change the status.
    recordWrite(MonitorKey("", 6), "");
    start(MonitorKey("", 9));
    const auto r = run({"read", "-o", file("back.key"), "--fail-on-drift"}, admin_conninfo());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(AgencyCli, OfflineTheLocalHistorysWriteIsCompared) {
    {
        HistoryStore store;
        ASSERT_TRUE(store.open(file("h.sqlite")));
        HistoryEntry write;
        write.operation = HistoryOperation::Write;
        write.ok = true;
        write.targetModel = 50;
        write.targetType = 1;
        write.image = MonitorKey("OAK-1ST", 12);
        StampHistoryEntry(write);
        ASSERT_TRUE(store.add(write)) << store.lastError();
    }
    start(MonitorKey("OAK-1ST", 6));
    // A socket folder that does not exist makes the agency unreachable, so the comparison can only
    // use the write in the local history: one stderr line says the record was not updated, the
    // other names the drift as seen on this laptop.
    const auto r = run({"read", "-o", file("back.key")}, "host=/nonexistent-folder port=1");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Lines(r.err), 2u) << r.err;
    EXPECT_NE(r.err.find("warning: the agency record was not updated"), std::string::npos);
    EXPECT_NE(r.err.find("is not the key last written for it"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("on this laptop"), std::string::npos) << r.err;
}

TEST_F(AgencyCli, RowsWaitWhileTheServerIsDownAndArriveAfterwards) {
    start(MonitorKey("ELM-2ND", 6));
    auto& server = PrivatePostgres::instance();
    // The server is resumed straight after the run and before any check, so a failed expectation
    // cannot leave the shared server paused for the tests that follow.
    ASSERT_TRUE(server.pause()) << server.error();
    const auto r = run({"read", "-o", file("back.key")}, admin_conninfo());
    ASSERT_TRUE(server.resume()) << server.error();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Data Key Read Completed\n");
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("cannot be reached"), std::string::npos) << r.err;
    AgencyClient admin(admin_conninfo(), "s");
    // The read reached nothing on the server; its row waits in the local history until a push.
    EXPECT_EQ(admin.count(), 0);

    // The first push sends the one waiting row; the second finds nothing unsent, so both counts in
    // its message are zero.
    const auto push =
        RunCli({"agency", "push", "--history", file("h.sqlite"), "--agency", admin_conninfo()});
    EXPECT_EQ(push.status, 0) << push.err;
    EXPECT_EQ(push.out, "Sent 1 operations to the agency record (1 new there).\n");
    EXPECT_EQ(admin.count(), 1);
    const auto again =
        RunCli({"agency", "push", "--history", file("h.sqlite"), "--agency", admin_conninfo()});
    EXPECT_EQ(again.out, "Sent 0 operations to the agency record (0 new there).\n");

    const auto list = RunCli({"agency", "list", "--json", "--agency", admin_conninfo()});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("\"monitorId\": \"ELM-2ND\""), std::string::npos) << list.out;
}

TEST_F(AgencyCli, AnAgencyThatNeverAnswersLeavesTheKeyOperationAlone) {
    const SilentAgency silent;
    ASSERT_FALSE(silent.conninfo().empty());

    const KeyImage key = MonitorKey("PINE-9TH", 7);
    start(key);
    // The read must finish with status 0 and a key file holding exactly the simulator's bytes,
    // with a single stderr line saying the record was not updated.
    const auto r = run({"read", "-o", file("back.key")}, silent.conninfo());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Data Key Read Completed\n");
    EXPECT_EQ(ReadFile(file("back.key")),
              std::string(reinterpret_cast<const char*>(key.data()), key.size()));
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("the agency record was not updated"), std::string::npos) << r.err;
    HistoryStore store;
    ASSERT_TRUE(store.open(file("h.sqlite")));
    // The operation stays unsent in the local history, so a later agency push can send it.
    EXPECT_EQ(store.unsent(10).size(), 1u);
}

// A script that reads the result line by line has it before the agency is asked: the line is
// on the pipe while the command still waits for an agency that never answers.
TEST_F(AgencyCli, TheResultReachesAPipeBeforeTheAgencyIsAsked) {
    const SilentAgency silent;
    ASSERT_FALSE(silent.conninfo().empty());
    start(MonitorKey("ELM-2ND", 3));
    const std::string back = file("back.key"), history = file("h.sqlite"),
                      agency = silent.conninfo();
    std::vector<const char*> argv{
        CORVANE_CLI_PATH,    "read",         "-o",   back.c_str(), "--device",
        sim_.path().c_str(), "--open-delay", "0",    "--history",  history.c_str(),
        "--agency",          agency.c_str(), nullptr};
    // Only the child's stdout goes into the pipe; stderr stays on the test's own, so the first
    // line read from the pipe is the result line.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // In the child, stdout becomes the pipe's write end and both original ends are closed before
    // exec; _exit(127) runs only when execv fails and skips the test process's exit handlers.
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    // The parent must close its copy of the write end, or the read loops below would never see end
    // of file after the child exits.
    close(out[1]);
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    int status = 0;
    // WNOHANG returns 0 while the child is still running, i.e. still waiting on the silent agency
    // after printing; a pid here would mean the line came only when the command ended.
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    char rest[256];
    // The rest of the output is drained until the child closes stdout, then the child is reaped
    // with a blocking wait to get its exit status.
    while (read(out[0], rest, sizeof rest) > 0) {
    }
    close(out[0]);
    waitpid(pid, &status, 0);
    EXPECT_EQ(line, "Data Key Read Completed");
    EXPECT_EQ(ended, 0) << "the line came only when the command ended";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(AgencyCli, APasswordInTheConnectionTextIsRefused) {
    // Adding password=x to the connection text must make the agency command exit with status 64
    // and say on stderr that the text holds a password.
    const auto r = RunCli({"agency", "list", "--agency", admin_conninfo() + " password=x"});
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find("holds a password"), std::string::npos) << r.err;
}

TEST_F(AgencyCli, CsvListingsKeepFormulasAsText) {
    // A monitor ID another laptop wrote that a spreadsheet would run.
    recordWrite(MonitorKey("OAK-1ST", 5), "=HYPERLINK(\"http://x\",\"y\")");
    const auto list = RunCli({"agency", "list", "--csv", "--agency", admin_conninfo()});
    EXPECT_EQ(list.status, 0) << list.err;
    // The expected text starts at the CR LF ending the previous row: the field is quoted, each
    // inner quote is doubled and an apostrophe comes before the equals sign so a spreadsheet takes
    // it as text.
    EXPECT_NE(list.out.find("\r\n\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","), std::string::npos)
        << list.out;
}

// Reads the terminal's output until it holds `until` (or the program has gone).
bool ReadTerminal(int master, std::string& seen, const std::string& until) {
    char buffer[256];
    // An empty until means reading to the end of the program's output; otherwise the loop stops as
    // soon as the text has appeared.
    while (until.empty() || seen.find(until) == std::string::npos) {
        pollfd p{master, POLLIN, 0};
        // Twenty seconds without output ends the wait with false, so a program that never prompts
        // cannot hang the test.
        if (poll(&p, 1, 20000) <= 0) return false;
        const ssize_t n = read(master, buffer, sizeof buffer);
        // read returns 0 or -1 once the child's side of the terminal is gone; that is success only
        // when reading to the end was asked for.
        if (n <= 0) return until.empty();
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

TEST_F(AgencyCli, OnATerminalThePasswordIsAskedForWithoutEcho) {
    // The connection text for jo carries no password and the child removes PGPASSWORD, so the
    // password is expected to come from the terminal prompt.
    ensureUser("jo", "corvane_technician");
    const std::string text = PrivatePostgres::instance().conninfo(database_, "jo");
    int master = -1;
    // forkpty gives the child a pseudo-terminal, so the CLI sees a terminal on its input and
    // output and prompts instead of failing.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        unsetenv("PGPASSWORD");
        execl(CORVANE_CLI_PATH, "corvane-cli", "agency", "list", "--agency", text.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    EXPECT_TRUE(ReadTerminal(master, seen, "Password for the agency record: ")) << seen;
    const std::string typed = "secret-jo\n";
    EXPECT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ReadTerminal(master, seen, "");
    close(master);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    // The typed password must appear nowhere in what the terminal showed, and the server must not
    // have refused it.
    EXPECT_EQ(seen.find("secret-jo"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("refused"), std::string::npos) << seen;
}

}  // namespace
}  // namespace corvane::test
