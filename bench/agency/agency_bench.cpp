// SPDX-License-Identifier: GPL-3.0-or-later
// The agency record on a private server, each figure printed against its limit:
//  - pushing a history of 100,000 operations (batches of 500, each one transaction);
//  - the agency's first screen (50 monitors) over 1,000,000 records of 10,000 monitors;
//  - one monitor's timeline (its 100 operations);
//  - a key write's duration with the agency record unreachable against reachable.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pqxx/pqxx>
#include <string>
#include <vector>

#include "agency/agency_client.h"
#include "agency/agency_sender.h"
#include "history/history_store.h"
#include "keyimage/defaults.h"
#include "private_postgres.h"
#include "silent_agency.h"
#include "sim_process.h"

using namespace corvane;
using Clock = std::chrono::steady_clock;

namespace {

int gOver = 0;

void Line(const std::string& what, double value, const char* unit, double limit, bool atMost) {
    const bool within = atMost ? value <= limit : value >= limit;
    if (!within) ++gOver;
    std::printf("%-64s %10.2f %-6s limit %8.4g %-6s %s\n", what.c_str(), value, unit, limit, unit,
                within ? "within" : (atMost ? "OVER" : "BELOW"));
    std::fflush(stdout);
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "agency_bench: %s\n", what.c_str());
    test::PrivatePostgres::instance().stop();
    std::exit(2);
}

// Runs corvane-cli and returns the time from its launch until its first line of standard
// output is there, which must be the line expected; the program is then waited for.
double MsToFirstLine(const std::vector<std::string>& args, const std::string& expected) {
    std::vector<char*> argv{const_cast<char*>(CORVANE_CLI_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) Fail("pipe");
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) Fail("fork");
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string line;
    double ms = -1;
    char c = 0;
    while (ms < 0 && read(out[0], &c, 1) == 1) {
        if (c == '\n') {
            ms = MsSince(start);
        } else if (c != '\r') {
            line += c;
        }
    }
    char rest[256];
    while (read(out[0], rest, sizeof rest) > 0) {
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (ms < 0 || line != expected) Fail("corvane-cli printed '" + line + "'");
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    // The simulator runs as a child process through Qt.
    QCoreApplication app(argc, argv);
    auto& server = test::PrivatePostgres::instance();
    if (!server.start()) Fail(server.error());
    const std::string conninfo = server.conninfo();
    AgencyClient client(conninfo, "bench");
    if (!client.init()) Fail(client.lastError());

    // 1: a laptop's 100,000 operations.
    {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / "corvane-agency-bench.sqlite";
        std::filesystem::remove(path);
        HistoryStore store;
        if (!store.open(path.string())) Fail(store.lastError());
        std::vector<HistoryEntry> rows(100000);
        const KeyImage image = MakeDefaultBuffer(50, 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].timeUtcMs = 1797076800000 + static_cast<std::int64_t>(i) * 1000;
            rows[i].operation = i % 2 ? HistoryOperation::Read : HistoryOperation::Write;
            rows[i].ok = true;
            rows[i].resultText = "Data Key Read Completed";
            rows[i].image = image;
            rows[i].monitorId = "PUSH-" + std::to_string(i % 500);
        }
        if (!store.addMany(rows)) Fail(store.lastError());
        const auto start = Clock::now();
        const AgencyPushResult pushed = PushUnsentHistory(store, client);
        const double ms = MsSince(start);
        if (!pushed.complete || pushed.sent != rows.size()) Fail(pushed.error);
        Line("Push of 100,000 operations, rows per second", 100000 / (ms / 1000), "rows/s", 1000,
             false);
        std::filesystem::remove(path);
    }

    // 2 and 3: 1,000,000 records of 10,000 monitors, made by the server itself (through the
    // trigger, as pushes would).
    try {
        pqxx::connection c(conninfo);
        pqxx::work t(c);
        t.exec(
            "INSERT INTO corvane_records(uid, station, database_user, received_at, local_id, "
            "time_utc_ms, operation, target_model, target_type, port, firmware, result_code, "
            "result_text, ok, key_file, monitor_id, monitor_name, run_number, run_place, "
            "check_value, image) "
            "SELECT gen_random_uuid(), 'station-' || (g % 37), '', now(), g, "
            "1797076800000 + g * 1000, CASE WHEN g % 3 = 0 THEN 'write' ELSE 'read' END, 50, 1, "
            "'/dev/ttyUSB0', '12 rev 3.4', 0, 'done', true, '', 'MON-' || (g % 10000), "
            "'Intersection ' || (g % 10000), 0, 0, g % 65536, "
            "decode(repeat(lpad(to_hex(g % 256), 2, '0'), 512), 'hex') "
            "FROM generate_series(1, 1000000 - 100000) g");
        t.commit();
        pqxx::nontransaction n(c);
        n.exec("VACUUM ANALYZE corvane_records");
        n.exec("VACUUM ANALYZE corvane_monitors");
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    std::vector<double> first;
    std::vector<double> differs;
    std::vector<double> timeline;
    for (int i = 0; i < 21; ++i) {
        AgencyClient view(conninfo, "bench");
        auto start = Clock::now();
        if (view.monitors({}, 50).size() != 50) Fail(view.lastError());
        first.push_back(MsSince(start));  // connecting included
        AgencyMonitorFilter filter;
        filter.differsOnly = true;
        filter.text = "mon-1";
        start = Clock::now();
        view.monitors(filter, 50);
        differs.push_back(MsSince(start));
        start = Clock::now();
        if (view.timeline("MON-" + std::to_string(i * 97), 1000).size() != 90) Fail("timeline");
        timeline.push_back(MsSince(start));
    }
    Line("Agency view, first screen over 1,000,000 records (connect included)", Median(first), "ms",
         200, true);
    Line("Agency view, \"differs\" and a text", Median(differs), "ms", 200, true);
    Line("One monitor's timeline (90 of 1,000,000 records)", Median(timeline), "ms", 50, true);

    // 4: a key write (with its read-back) through corvane-cli against the simulator, until its
    // result line is out, with the agency record unreachable (a port that takes connections
    // and never answers) and reachable. The command sends to the agency only after printing
    // the result, so the two should take the same time once the line reaches the pipe before
    // the send begins; the limit of 1.05 leaves room for the simulator's jitter between runs.
    // Alternating runs, median of five each after one untimed run of each.
    {
        QTemporaryDir dir;
        const test::SilentAgency silent;
        if (!dir.isValid() || silent.conninfo().empty()) Fail("no folder or no loopback port");
        const std::string key = dir.filePath("write.key").toStdString();
        test::WriteImageFile(key, MakeDefaultBuffer(50, 1));
        test::SimProcess sim;
        if (!sim.start(QStringList{"--key", QString::fromStdString(key)})) Fail("simulator");
        const auto write = [&](const std::string& agency, const char* history) {
            return MsToFirstLine({"write", key, "--target", "vtr3316", "--force", "--device",
                                  sim.path(), "--open-delay", "0", "--agency", agency, "--history",
                                  dir.filePath(history).toStdString()},
                                 "Data Key Write Completed");
        };
        std::vector<double> unreachable;
        std::vector<double> reachable;
        for (int i = 0; i < 6; ++i) {
            const double away = write(silent.conninfo(), "unreachable.sqlite");
            const double there = write(conninfo, "reachable.sqlite");
            if (i == 0) continue;
            unreachable.push_back(away);
            reachable.push_back(there);
        }
        std::printf("Key write until its result, agency unreachable / reachable: %.1f / %.1f ms\n",
                    Median(unreachable), Median(reachable));
        Line("Key write, agency unreachable against reachable (goal 1.00)",
             Median(unreachable) / Median(reachable), "ratio", 1.05, true);
    }
    server.stop();
    return gOver == 0 ? 0 : 1;
}
