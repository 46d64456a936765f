// SPDX-License-Identifier: GPL-3.0-or-later
// The agency record's server side: the schema made and brought up to date, the roles and the
// trigger that keep rows as they arrived, the server's stamps, the summary of each monitor ID,
// and the one message each failure to connect gives.
#include <gtest/gtest.h>

#include <pqxx/pqxx>
#include <string>
#include <vector>

#include "agency/agency_client.h"
#include "agency_fixture.h"

namespace corvane::test {

namespace {

// n sets both the global uid and the local id, so records of one test differ by n; seed picks the
// image, so records with the same seed carry the same key.
AgencyRecord Record(long long n, const std::string& monitor, HistoryOperation op, std::int64_t time,
                    int seed = 1) {
    AgencyRecord r;
    r.uid = TestUid(n);
    r.entry.id = n;
    r.entry.timeUtcMs = time;
    r.entry.operation = op;
    r.entry.ok = true;
    r.entry.resultText = "done";
    r.entry.monitorId = monitor;
    r.entry.monitorName = "Main & 5th";
    r.entry.image = TestImage(seed);
    return r;
}

using AgencyServer = AgencyTest;

TEST_F(AgencyServer, InitIsVersionedAndASecondInitChangesNothing) {
    // SetUp has already run init, so both init calls here meet an existing schema; the row added
    // between them must survive the second.
    AgencyClient admin(admin_conninfo(), "s");
    ASSERT_TRUE(admin.init()) << admin.lastError();
    ASSERT_TRUE(admin.connect()) << admin.lastError();
    EXPECT_EQ(admin.schemaVersion(), AgencyClient::kSchemaVersion);
    ASSERT_EQ(admin.add({Record(1, "M1", HistoryOperation::Write, 1000)}), 1u);
    ASSERT_TRUE(admin.init()) << admin.lastError();
    EXPECT_EQ(admin.count(), 1);
}

TEST_F(AgencyServer, EachFailureToConnectSaysWhy) {
    ensureUser("jo", "corvane_technician");
    auto& server = PrivatePostgres::instance();
    // A second database with no schema in it, for the NoSchema case.
    ASSERT_TRUE(server.exec("CREATE DATABASE " + database_ + "_empty", "postgres"));
    const struct {
        std::string conninfo;
        AgencyFailure failure;
        std::string says;
    } cases[] = {
        {conninfo("jo", "wrong"), AgencyFailure::Password, "refused the password"},
        {server.conninfo(database_, "jo"), AgencyFailure::Password, "refused the password"},
        {conninfo("jo", "wrong", true) + " sslmode=require", AgencyFailure::Tls, "TLS"},
        {server.conninfo(database_ + "_empty"), AgencyFailure::NoSchema, "agency init"},
        {"host=/nonexistent-folder port=1", AgencyFailure::Unreachable, "cannot be reached"},
    };
    for (const auto& c : cases) {
        AgencyClient client(c.conninfo, "s", 2);
        EXPECT_FALSE(client.connect()) << c.conninfo;
        EXPECT_EQ(client.lastFailure(), c.failure) << c.conninfo << ": " << client.lastError();
        EXPECT_NE(client.lastError().find(c.says), std::string::npos) << client.lastError();
        // Each message is a single line, so it fits one line of the CLI's stderr.
        EXPECT_EQ(client.lastError().find('\n'), std::string::npos) << client.lastError();
    }
    // The right password connects, which shows the failures above came from their inputs and not
    // from the role.
    AgencyClient right(conninfo("jo", "secret-jo"), "s");
    EXPECT_TRUE(right.connect()) << right.lastError();
}

TEST_F(AgencyServer, ANewerSchemaIsLeftAloneAndNamed) {
    // The stored version is raised past this program's, so connect refuses with NewerSchema and
    // init refuses as well instead of changing the schema.
    ASSERT_TRUE(exec("UPDATE corvane_schema SET version = version + 1"));
    AgencyClient client(admin_conninfo(), "s");
    EXPECT_FALSE(client.connect());
    EXPECT_EQ(client.lastFailure(), AgencyFailure::NewerSchema);
    EXPECT_NE(client.lastError().find("newer than this program's"), std::string::npos);
    AgencyClient admin(admin_conninfo(), "s");
    EXPECT_FALSE(admin.init());
    EXPECT_EQ(admin.lastFailure(), AgencyFailure::NewerSchema);
    // Nothing is sent to it.
    EXPECT_FALSE(client.add({Record(1, "M1", HistoryOperation::Write, 1)}));
}

TEST_F(AgencyServer, TechniciansAddAndReadButNeverChangeAndReadersOnlyRead) {
    ensureUser("tech1", "corvane_technician");
    ensureUser("viewer1", "corvane_reader");
    AgencyClient tech(conninfo("tech1", "secret-tech1"), "laptop-7");
    // A technician's add reports one new row, and find returns it with the server's own stamps
    // filled in.
    ASSERT_EQ(tech.add({Record(1, "M1", HistoryOperation::Write, 1000)}), 1u) << tech.lastError();
    const auto record = tech.find(TestUid(1));
    ASSERT_TRUE(record) << tech.lastError();
    // The server's stamps, whatever the laptop sent.
    EXPECT_EQ(record->databaseUser, "tech1");
    EXPECT_EQ(record->station, "laptop-7");
    EXPECT_GT(record->receivedUtcMs, 1700000000000);
    EXPECT_EQ(record->entry.image, TestImage(1));

    // Each statement must fail with insufficient_privilege; success or any other exception is a
    // test failure.
    const char* refused[] = {
        "UPDATE corvane_records SET ok = false",
        "DELETE FROM corvane_records",
        "TRUNCATE corvane_records",
        "UPDATE corvane_monitors SET last_read_matches = true",
        "DELETE FROM corvane_monitors",
        "INSERT INTO corvane_schema VALUES (9)",
    };
    for (const char* sql : refused) {
        // A fresh connection and transaction per statement, since a failed statement aborts a
        // PostgreSQL transaction and the next one would then fail for that reason.
        pqxx::connection c(conninfo("tech1", "secret-tech1"));
        pqxx::work t(c);
        try {
            t.exec(sql);
            ADD_FAILURE() << sql << " was allowed";
        } catch (const pqxx::insufficient_privilege&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << sql << ": " << e.what();
        }
    }
    // Not even the owner changes a row without first taking the trigger away.
    EXPECT_FALSE(exec("UPDATE corvane_records SET ok = false"));
    // A forged user is stamped over.
    {
        pqxx::connection c(conninfo("tech1", "secret-tech1"));
        pqxx::work t(c);
        // A direct insert that claims database_user 'admin' and an old received time; the row read
        // back carries tech1 and a server time instead.
        t.exec(
            "INSERT INTO corvane_records(uid, station, database_user, received_at, local_id, "
            "time_utc_ms, operation, target_model, target_type, port, firmware, result_code, "
            "result_text, ok, key_file, monitor_id, monitor_name, run_number, run_place) VALUES "
            "('" +
            TestUid(2) +
            "', 'x', 'admin', '2001-01-01', 2, 2, 'read', 0, 0, '', '', 0, "
            "'', true, '', 'M2', '', 0, 0)");
        t.commit();
    }
    const auto forged = tech.find(TestUid(2));
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->databaseUser, "tech1");
    EXPECT_GT(forged->receivedUtcMs, 1700000000000);

    AgencyClient viewer(conninfo("viewer1", "secret-viewer1"), "office");
    // The reader sees both rows and two monitors, M1 and M2, but its add is refused with
    // NotAllowed.
    EXPECT_EQ(viewer.count(), 2);
    EXPECT_EQ(viewer.monitors({}, 10).size(), 2u);
    EXPECT_FALSE(viewer.add({Record(3, "M3", HistoryOperation::Read, 3)}));
    EXPECT_EQ(viewer.lastFailure(), AgencyFailure::NotAllowed) << viewer.lastError();
}

TEST_F(AgencyServer, AMonitorShowsItsLastWriteAndWhetherTheLastReadMatched) {
    AgencyClient client(admin_conninfo(), "s");
    // Sent out of order, as laptops do: the last write is the latest in time, not in arrival.
    ASSERT_EQ(client.add({Record(3, "M1", HistoryOperation::Read, 3000, 7),
                          Record(2, "M1", HistoryOperation::Write, 2000, 7),
                          Record(1, "M1", HistoryOperation::Write, 1000, 5),
                          Record(4, "M2", HistoryOperation::Write, 1500, 1),
                          Record(5, "M2", HistoryOperation::Read, 2500, 2),
                          Record(6, "", HistoryOperation::Read, 9000, 2)}),
              6u)
        << client.lastError();
    // A row sent again is kept once.
    EXPECT_EQ(client.add({Record(2, "M1", HistoryOperation::Write, 2000, 7)}), 0u);

    const std::vector<AgencyMonitor> all = client.monitors({}, 10);
    ASSERT_EQ(all.size(), 2u);          // the empty monitor ID has no summary
    // M1's latest activity is at 3000 and M2's at 2500, so M1 comes first.
    EXPECT_EQ(all[0].monitorId, "M1");  // the most recently active first
    ASSERT_TRUE(all[0].lastWrite && all[0].lastRead);
    EXPECT_EQ(all[0].lastWrite->uid, TestUid(2));
    EXPECT_EQ(all[0].lastRead->uid, TestUid(3));
    // M1's last write (uid 2) and last read (uid 3) both use seed 7, so they match; M2's write
    // uses seed 1 and its later read seed 2, so they do not.
    EXPECT_EQ(all[0].lastReadMatches, true);
    EXPECT_EQ(all[1].lastReadMatches, false);
    EXPECT_EQ(all[0].lastWrite->checkValue,
              Record(2, "M1", HistoryOperation::Write, 2000, 7).entry.checkValue());

    AgencyMonitorFilter differs;
    // differsOnly keeps only monitors whose last read did not match, here just M2.
    differs.differsOnly = true;
    const auto drifted = client.monitors(differs, 10);
    ASSERT_EQ(drifted.size(), 1u);
    EXPECT_EQ(drifted[0].monitorId, "M2");
    AgencyMonitorFilter text;
    // The text match ignores case, so "m1" finds M1; "5TH" finds both, since every record's
    // monitor name is "Main & 5th".
    text.text = "m1";
    EXPECT_EQ(client.monitors(text, 10).size(), 1u);
    text.text = "5TH";
    EXPECT_EQ(client.monitors(text, 10).size(), 2u);
    AgencyMonitorFilter since;
    // Only M1 has activity after 2600 (its read at 3000); M2's latest is at 2500.
    since.sinceUtcMs = 2600;
    EXPECT_EQ(client.monitors(since, 10).size(), 1u);

    // The timeline runs newest first: uid 3 at 3000, then uid 2, then uid 1 at 1000.
    const auto timeline = client.timeline("M1", 100);
    ASSERT_EQ(timeline.size(), 3u);
    EXPECT_EQ(timeline[0].uid, TestUid(3));
    EXPECT_EQ(timeline[2].uid, TestUid(1));
    const auto last = client.lastWrite("M1");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->entry.image, TestImage(7));
    // No write for M9 gives an empty result, not a failure, so lastFailure stays None.
    EXPECT_FALSE(client.lastWrite("M9"));
    EXPECT_EQ(client.lastFailure(), AgencyFailure::None);
}

TEST(AgencyConnectionText, TimeOutAddedAndPasswordsNoticed) {
    // Without a timeout of its own, the text gets connect_timeout=3 from the second argument.
    const auto plain = PrepareAgencyConnection("host=db dbname=keys", 3);
    EXPECT_TRUE(plain.error.empty());
    EXPECT_FALSE(plain.hasPassword);
    EXPECT_NE(plain.conninfo.find("connect_timeout=3"), std::string::npos) << plain.conninfo;
    // A URI that already sets connect_timeout keeps its own value, quoted as '9' in the result,
    // and no second timeout is added.
    const auto own = PrepareAgencyConnection("postgresql://db/keys?connect_timeout=9", 3);
    EXPECT_NE(own.conninfo.find("connect_timeout='9'"), std::string::npos) << own.conninfo;
    EXPECT_EQ(own.conninfo.find("connect_timeout=3"), std::string::npos) << own.conninfo;
    EXPECT_TRUE(PrepareAgencyConnection("postgresql://jo:pw@db/keys", 3).hasPassword);
    EXPECT_TRUE(PrepareAgencyConnection("host=db password=secret", 3).hasPassword);
    // An unclosed quote is reported in error.
    EXPECT_FALSE(PrepareAgencyConnection("host=db dbname='x", 3).error.empty());
}

}  // namespace
}  // namespace corvane::test
