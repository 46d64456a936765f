// SPDX-License-Identifier: GPL-3.0-or-later
// Sending the local key history to the agency record: every row once, whatever cuts a push
// off, and twenty laptops sending at once.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <pqxx/pqxx>
#include <string>
#include <thread>
#include <vector>

#include "agency/agency_client.h"
#include "agency/agency_sender.h"
#include "agency_fixture.h"
#include "history/history_store.h"

namespace corvane::test {
namespace {

class AgencyPush : public AgencyTest {
  protected:
    std::string file(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    // A local history of n operations on a few monitors.
    void makeHistory(const std::string& path, int n, int laptop = 0) {
        HistoryStore store;
        ASSERT_TRUE(store.open(path)) << store.lastError();
        std::vector<HistoryEntry> rows(n);
        for (int i = 0; i < n; ++i) {
            HistoryEntry& e = rows[i];
            e.timeUtcMs = 1797076800000 + i;
            e.operation = i % 3 == 0 ? HistoryOperation::Write : HistoryOperation::Read;
            e.ok = true;
            e.resultText = "done";
            e.image = TestImage(i % 5);
            e.monitorId = "L" + std::to_string(laptop) + "-M" + std::to_string(i % 40);
        }
        ASSERT_TRUE(store.addMany(rows)) << store.lastError();
    }
    std::int64_t serverRows() {
        AgencyClient admin(admin_conninfo(), "s");
        // count() gives no value when it fails; -1 then cannot equal any expected count.
        return admin.count().value_or(-1);
    }
    // Whether every row is there once.
    bool noDuplicates() {
        // Rows are told apart by (station, local_id); equal plain and distinct counts mean no pair
        // is there twice.
        pqxx::connection c(admin_conninfo());
        pqxx::read_transaction t(c);
        return t
            .exec(
                "SELECT count(*) = count(DISTINCT (station, local_id)) FROM "
                "corvane_records")[0][0]
            .as<bool>();
    }

    QTemporaryDir dir_;
};

TEST_F(AgencyPush, PushedTwiceEveryRowArrivesOnce) {
    makeHistory(file("h.sqlite"), 1234);
    // A copy whose marks are lost: it sends everything again.
    std::filesystem::copy_file(file("h.sqlite"), file("copy.sqlite"));
    HistoryStore store;
    ASSERT_TRUE(store.open(file("h.sqlite")));
    AgencyClient client(admin_conninfo(), "laptop-1");
    // The third argument is the batch size: 1234 rows go as 500, 500 and 234.
    AgencyPushResult pushed = PushUnsentHistory(store, client, 500);
    EXPECT_TRUE(pushed.complete) << pushed.error;
    EXPECT_EQ(pushed.sent, 1234u);
    EXPECT_EQ(pushed.added, 1234u);
    EXPECT_TRUE(store.unsent(10).empty());
    pushed = PushUnsentHistory(store, client, 500);
    EXPECT_TRUE(pushed.complete);
    EXPECT_EQ(pushed.sent, 0u);

    HistoryStore copy;
    ASSERT_TRUE(copy.open(file("copy.sqlite")));
    pushed = PushUnsentHistory(copy, client, 500);
    EXPECT_EQ(pushed.sent, 1234u);
    EXPECT_EQ(pushed.added, 0u);
    EXPECT_EQ(serverRows(), 1234);
    EXPECT_TRUE(noDuplicates());
}

TEST_F(AgencyPush, AConnectionEndedMidPushResumesWhereItStopped) {
    makeHistory(file("h.sqlite"), 2000);
    HistoryStore store;
    ASSERT_TRUE(store.open(file("h.sqlite")));
    AgencyClient client(admin_conninfo(), "laptop-1");
    ASSERT_TRUE(client.connect());
    // The server-side process id of this connection, so the test can end exactly this connection
    // from another one.
    const int pid = client.backendPid();
    int batches = 0;
    // The server ends the connection after the first batch; the second meets a dead line.
    const AgencyPushResult cut = PushUnsentHistory(store, client, 300, [&] {
        if (++batches == 1) {
            ASSERT_TRUE(exec("SELECT pg_terminate_backend(" + std::to_string(pid) + ")"));
        }
    });
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(cut.sent, 300u);
    EXPECT_EQ(cut.failure, AgencyFailure::Unreachable) << cut.error;
    EXPECT_EQ(store.unsent(5000).size(), 1700u);

    // The same client is used again and sends the remaining 1700, leaving 2000 rows with no pair
    // twice.
    const AgencyPushResult resumed = PushUnsentHistory(store, client, 300);
    EXPECT_TRUE(resumed.complete) << resumed.error;
    EXPECT_EQ(resumed.sent, 1700u);
    EXPECT_EQ(serverRows(), 2000);
    EXPECT_TRUE(noDuplicates());
}

TEST_F(AgencyPush, ARowSentWhileItsMarkIsLostIsKeptOnce) {
    makeHistory(file("h.sqlite"), 600);
    HistoryStore store;
    ASSERT_TRUE(store.open(file("h.sqlite")));
    AgencyClient client(admin_conninfo(), "laptop-1");
    // The server committed the batch; the laptop went away before it marked it.
    std::filesystem::copy_file(file("h.sqlite"), file("before.sqlite"));
    ASSERT_TRUE(PushUnsentHistory(store, client, 600).complete);
    HistoryStore before;
    ASSERT_TRUE(before.open(file("before.sqlite")));
    // Batches of 250 group the rows differently from the 600 sent before, yet none of them is
    // added again.
    const AgencyPushResult again = PushUnsentHistory(before, client, 250);
    EXPECT_TRUE(again.complete);
    EXPECT_EQ(again.added, 0u);
    EXPECT_EQ(serverRows(), 600);
}

TEST_F(AgencyPush, ThePushWaitsForAServerThatIsDown) {
    makeHistory(file("h.sqlite"), 50);
    HistoryStore store;
    ASSERT_TRUE(store.open(file("h.sqlite")));
    auto& server = PrivatePostgres::instance();
    ASSERT_TRUE(server.pause()) << server.error();
    AgencyClient client(admin_conninfo(), "laptop-1", 2);
    // With the server paused the push fails as Unreachable and marks nothing, so all 50 rows are
    // still unsent until the push after resume.
    const AgencyPushResult down = PushUnsentHistory(store, client);
    ASSERT_TRUE(server.resume()) << server.error();
    EXPECT_FALSE(down.complete);
    EXPECT_EQ(down.failure, AgencyFailure::Unreachable);
    EXPECT_EQ(store.unsent(100).size(), 50u);
    EXPECT_TRUE(PushUnsentHistory(store, client).complete);
    EXPECT_EQ(serverRows(), 50);
}

TEST_F(AgencyPush, TwentyLaptopsPushingAtOnceLoseAndDoubleNothing) {
    constexpr int kLaptops = 20;
    constexpr int kRows = 5000;
    // l % 4 repeats laptop numbers in the monitor IDs, so five histories share each set of monitor
    // IDs, while each client has its own station name, keeping every (station, local_id) distinct.
    for (int l = 0; l < kLaptops; ++l) makeHistory(file("h" + std::to_string(l)), kRows, l % 4);
    ensureUser("fleet", "corvane_technician");
    std::vector<AgencyPushResult> results(kLaptops);
    std::vector<std::thread> laptops;
    for (int l = 0; l < kLaptops; ++l) {
        // Each thread opens its own store and client; results[l] is written only by thread l and
        // read after every join.
        laptops.emplace_back([&, l] {
            HistoryStore store;
            if (!store.open(file("h" + std::to_string(l)))) return;
            AgencyClient client(conninfo("fleet", "secret-fleet"), "laptop-" + std::to_string(l));
            results[l] = PushUnsentHistory(store, client);
        });
    }
    for (std::thread& t : laptops) t.join();
    for (int l = 0; l < kLaptops; ++l) {
        EXPECT_TRUE(results[l].complete) << l << ": " << results[l].error;
        EXPECT_EQ(results[l].added, static_cast<std::size_t>(kRows)) << l;
    }
    // Twenty laptops of 5000 rows each must give exactly 100000 rows on the server.
    EXPECT_EQ(serverRows(), kLaptops * kRows);
    EXPECT_TRUE(noDuplicates());
}

}  // namespace
}  // namespace corvane::test
