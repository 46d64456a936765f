// SPDX-License-Identifier: GPL-3.0-or-later
#include "agency/agency_client.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <pqxx/pqxx>

namespace corvane {

namespace {

// Schema steps by the version they lead to; corvane_schema holds the version reached. The
// functions run as their owner (the administrator who ran init), so the technicians' role
// needs no right to the summary table the trigger keeps.
constexpr const char* kMigrations[] = {
    // 1: the records, frozen once they arrive, and one summary row per monitor ID.
    R"sql(
CREATE TABLE corvane_records(
  id bigserial PRIMARY KEY,
  uid uuid NOT NULL UNIQUE,
  station text NOT NULL,
  database_user text NOT NULL,
  received_at timestamptz NOT NULL,
  local_id bigint NOT NULL,
  time_utc_ms bigint NOT NULL,
  operation text NOT NULL,
  target_model integer NOT NULL,
  target_type integer NOT NULL,
  port text NOT NULL,
  firmware text NOT NULL,
  result_code integer NOT NULL,
  result_text text NOT NULL,
  ok boolean NOT NULL,
  key_file text NOT NULL,
  monitor_id text NOT NULL,
  monitor_name text NOT NULL,
  run_number bigint NOT NULL,
  run_place integer NOT NULL,
  check_value integer,
  image bytea);
CREATE INDEX corvane_records_monitor ON corvane_records(monitor_id, time_utc_ms DESC, id DESC);
CREATE TABLE corvane_monitors(
  monitor_id text PRIMARY KEY,
  monitor_name text NOT NULL,
  last_activity_ms bigint NOT NULL,
  last_write_id bigint,
  last_write_ms bigint,
  last_write_image bytea,
  last_read_id bigint,
  last_read_ms bigint,
  last_read_image bytea,
  last_read_matches boolean);
CREATE INDEX corvane_monitors_activity ON corvane_monitors(last_activity_ms DESC, monitor_id);
CREATE INDEX corvane_monitors_differs ON corvane_monitors(last_activity_ms DESC)
  WHERE last_read_matches = false;

-- Who sent a row and when it arrived is the server's word, whatever the laptop sent.
CREATE FUNCTION corvane_stamp() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.database_user := session_user;
  NEW.received_at := now();
  RETURN NEW;
END $$;
CREATE TRIGGER corvane_records_stamp BEFORE INSERT ON corvane_records
  FOR EACH ROW EXECUTE FUNCTION corvane_stamp();

CREATE FUNCTION corvane_refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'the agency record keeps every row as it arrived: % refused', TG_OP
    USING ERRCODE = 'insufficient_privilege';
END $$;
CREATE TRIGGER corvane_records_frozen BEFORE UPDATE OR DELETE ON corvane_records
  FOR EACH ROW EXECUTE FUNCTION corvane_refuse_change();
CREATE TRIGGER corvane_records_not_truncated BEFORE TRUNCATE ON corvane_records
  FOR EACH STATEMENT EXECUTE FUNCTION corvane_refuse_change();

-- The summary a monitor's first screen reads: its last write and last read, whichever laptop
-- sent them and in whatever order they arrive. A read matches when its image is that of the
-- last write at or before it.
CREATE FUNCTION corvane_note_monitor() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
  SET search_path FROM CURRENT AS $$
DECLARE
  is_write boolean := NEW.ok AND NEW.image IS NOT NULL
                      AND NEW.operation IN ('write', 'production write');
  is_read boolean := NEW.image IS NOT NULL AND NEW.operation IN ('read', 'verify');
  m corvane_monitors%ROWTYPE;
BEGIN
  IF NEW.monitor_id = '' THEN
    RETURN NULL;
  END IF;
  INSERT INTO corvane_monitors AS c(monitor_id, monitor_name, last_activity_ms)
    VALUES (NEW.monitor_id, NEW.monitor_name, NEW.time_utc_ms)
    ON CONFLICT (monitor_id) DO UPDATE SET
      monitor_name = CASE WHEN EXCLUDED.last_activity_ms >= c.last_activity_ms
                          THEN EXCLUDED.monitor_name ELSE c.monitor_name END,
      last_activity_ms = GREATEST(c.last_activity_ms, EXCLUDED.last_activity_ms)
    RETURNING * INTO m;
  IF is_write AND (m.last_write_ms IS NULL OR (NEW.time_utc_ms, NEW.id) > (m.last_write_ms, m.last_write_id)) THEN
    m.last_write_id := NEW.id;
    m.last_write_ms := NEW.time_utc_ms;
    m.last_write_image := NEW.image;
  ELSIF is_read AND (m.last_read_ms IS NULL OR (NEW.time_utc_ms, NEW.id) > (m.last_read_ms, m.last_read_id)) THEN
    m.last_read_id := NEW.id;
    m.last_read_ms := NEW.time_utc_ms;
    m.last_read_image := NEW.image;
  ELSE
    RETURN NULL;
  END IF;
  IF m.last_read_id IS NOT NULL AND m.last_write_id IS NOT NULL
     AND m.last_write_ms <= m.last_read_ms THEN
    m.last_read_matches := m.last_read_image = m.last_write_image;
  END IF;
  UPDATE corvane_monitors SET
    last_write_id = m.last_write_id, last_write_ms = m.last_write_ms,
    last_write_image = m.last_write_image, last_read_id = m.last_read_id,
    last_read_ms = m.last_read_ms, last_read_image = m.last_read_image,
    last_read_matches = m.last_read_matches
  WHERE monitor_id = NEW.monitor_id;
  RETURN NULL;
END $$;
CREATE TRIGGER corvane_records_monitor AFTER INSERT ON corvane_records
  FOR EACH ROW EXECUTE FUNCTION corvane_note_monitor();

REVOKE ALL ON corvane_records, corvane_monitors, corvane_schema FROM PUBLIC;
GRANT SELECT, INSERT ON corvane_records TO corvane_technician;
GRANT USAGE ON SEQUENCE corvane_records_id_seq TO corvane_technician;
GRANT SELECT ON corvane_monitors, corvane_schema TO corvane_technician, corvane_reader;
GRANT SELECT ON corvane_records TO corvane_reader;
)sql",
};
// Index v of kMigrations holds the step that takes the schema from version v to v+1, and init runs
// kMigrations[v] for each v from the stored version up to this count. The assertion stops the
// build when a step is added without raising kSchemaVersion to match.
constexpr int kMigrationCount = static_cast<int>(std::size(kMigrations));
static_assert(kMigrationCount == AgencyClient::kSchemaVersion);

// The roles are the cluster's, not the database's: made once, kept by a second init.
constexpr const char* kRoles = R"sql(
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'corvane_technician') THEN
    CREATE ROLE corvane_technician NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'corvane_reader') THEN
    CREATE ROLE corvane_reader NOLOGIN;
  END IF;
END $$;
CREATE TABLE IF NOT EXISTS corvane_schema(version integer NOT NULL);
)sql";

// The columns RecordOf reads, of the records table under the alias given.
std::string RecordColumns(const std::string& a) {
    // Builds the 20 column expressions in the exact order RecordOf reads them. uid is cast to text
    // and received_at becomes epoch milliseconds as bigint. For example, a = "r" gives
    // "r.uid::text, r.station, r.database_user, (extract(epoch FROM r.received_at) *
    // 1000)::bigint, ...". The image column is left out, so callers that want it append it after
    // these.
    return a + ".uid::text, " + a + ".station, " + a + ".database_user, (extract(epoch FROM " + a +
           ".received_at) * 1000)::bigint, " + a + ".local_id, " + a + ".time_utc_ms, " + a +
           ".operation, " + a + ".target_model, " + a + ".target_type, " + a + ".port, " + a +
           ".firmware, " + a + ".result_code, " + a + ".result_text, " + a + ".ok, " + a +
           ".key_file, " + a + ".monitor_id, " + a + ".monitor_name, " + a + ".run_number, " + a +
           ".run_place, " + a + ".check_value";
}
// Must equal the number of expressions RecordColumns emits. find and lastWrite use it as the index
// of the image column, and monitors uses it to place the second record in a row.
constexpr int kRecordColumnCount = 20;

// Reads one record from 20 consecutive fields starting at `first`, so a single row can carry
// several records side by side, as in monitors(). The image is not read here; callers that select
// it attach it with ImageOf.
AgencyRecord RecordOf(const pqxx::row& row, int first = 0) {
    AgencyRecord r;
    r.uid = row[first + 0].as<std::string>();
    r.station = row[first + 1].as<std::string>();
    r.databaseUser = row[first + 2].as<std::string>();
    r.receivedUtcMs = row[first + 3].as<std::int64_t>();
    HistoryEntry& e = r.entry;
    e.id = row[first + 4].as<std::int64_t>();
    e.timeUtcMs = row[first + 5].as<std::int64_t>();
    // An operation name that HistoryOperationFromName does not know becomes Read instead of
    // failing the whole row.
    e.operation =
        HistoryOperationFromName(row[first + 6].as<std::string>()).value_or(HistoryOperation::Read);
    e.targetModel = row[first + 7].as<int>();
    e.targetType = row[first + 8].as<int>();
    e.port = row[first + 9].as<std::string>();
    e.firmware = row[first + 10].as<std::string>();
    e.resultCode = row[first + 11].as<std::int32_t>();
    e.resultText = row[first + 12].as<std::string>();
    e.ok = row[first + 13].as<bool>();
    e.keyFile = row[first + 14].as<std::string>();
    e.monitorId = row[first + 15].as<std::string>();
    e.monitorName = row[first + 16].as<std::string>();
    e.runNumber = row[first + 17].as<std::int64_t>();
    e.runPlace = row[first + 18].as<int>();
    // check_value is NULL when add sent the row without an image, so checkValue keeps its default
    // of -1.
    if (!row[first + 19].is_null()) r.checkValue = row[first + 19].as<int>();
    return r;
}

// Gives nullopt for NULL and for any bytea whose length is not kKeySize, so callers never see a
// short or padded image.
std::optional<KeyImage> ImageOf(const pqxx::field& field) {
    if (field.is_null()) return std::nullopt;
    const pqxx::binarystring bytes(field);
    if (bytes.size() != kKeySize) return std::nullopt;
    KeyImage image{};
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return image;
}

// Renders the image as a PostgreSQL hex bytea literal: a quote, backslash-x, two lowercase digits
// per byte, then the closing quote and the cast. For byte 0xA7, 0xA7 >> 4 = 10 gives 'a' and 0xA7
// & 15 = 7 gives '7'. The reserve covers 3 prefix characters, 2 per byte and the 8 characters of
// "'::bytea".
std::string HexImage(const KeyImage& image) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "'\\x";
    text.reserve(3 + 2 * kKeySize + 8);
    for (const std::uint8_t b : image) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text + "'::bytea";
}

// tolower is given unsigned char, because passing a negative char is undefined. Used for matching
// words in libpq messages and for the case-blind monitor filter.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool Contains(const std::string& haystack, std::string_view needle) {
    return haystack.find(needle) != std::string::npos;
}

// libpq's messages run over several lines; the first says what happened.
std::string FirstLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // Trailing newlines and spaces are trimmed first, so a message ending in "\n" is not cut to an
    // empty tail. For example, "FATAL: x\nDETAIL: y\n" becomes "FATAL: x".
    const auto nl = text.find('\n');
    return nl == std::string::npos ? text : text.substr(0, nl);
}

}  // namespace

// Lets libpq parse the text (keyword/value form or URI), then writes every option that was set
// back out as keyword='value' pairs. This normalises the text and shows whether it holds a
// password. With "host=db" and a 5-second time-out, the result is "host='db' connect_timeout=5".
AgencyConnectionText PrepareAgencyConnection(const std::string& connection,
                                             int connectTimeoutSeconds) {
    AgencyConnectionText prepared;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
    if (options == nullptr) {
        // libpq reports parse errors through `error`, which it allocates and PQfreemem releases.
        // Only the first line of that message is kept.
        prepared.error = error != nullptr ? FirstLine(error) : "the connection text is not valid";
        PQfreemem(error);
        return prepared;
    }
    // A time-out in the environment counts as given, so the appended connect_timeout never
    // overrides a PGCONNECT_TIMEOUT the user set.
    bool hasTimeout = std::getenv("PGCONNECT_TIMEOUT") != nullptr;
    for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        // Options the text did not set have a null value and are left out, so libpq still fills
        // them from its defaults and PG* variables.
        if (o->val == nullptr) continue;
        const std::string keyword = o->keyword;
        // An empty password does not count as one.
        if (keyword == "password" && o->val[0] != '\0') prepared.hasPassword = true;
        if (keyword == "connect_timeout") hasTimeout = true;
        std::string value;
        for (const char* c = o->val; *c != '\0'; ++c) {
            // Single quotes and backslashes are backslash-escaped, as libpq's quoted values
            // require. For example, o'k becomes 'o\'k'.
            if (*c == '\'' || *c == '\\') value += '\\';
            value += *c;
        }
        prepared.conninfo += keyword + "='" + value + "' ";
    }
    PQconninfoFree(options);
    // A zero or negative time-out adds nothing.
    if (!hasTimeout && connectTimeoutSeconds > 0)
        prepared.conninfo += "connect_timeout=" + std::to_string(connectTimeoutSeconds);
    return prepared;
}

std::string DefaultAgencyStation() {
    std::array<char, 256> name{};
    // Passing size-1 keeps the zero-initialised last byte as a terminator even when the name is
    // truncated. A failed call or an empty name gives "laptop".
    if (gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') return "laptop";
    return name.data();
}

// Keeps pqxx out of the header. A null connection means the next open() builds a new one.
struct AgencyClient::Impl {
    std::unique_ptr<pqxx::connection> connection;
};

AgencyClient::AgencyClient(std::string connection, std::string station, int connectTimeoutSeconds)
    : impl_(std::make_unique<Impl>()),
      connection_(std::move(connection)),
      station_(std::move(station)),
      connectTimeoutSeconds_(connectTimeoutSeconds) {}

AgencyClient::~AgencyClient() = default;

// Stores the reason for lastFailure()/lastError() and returns false, so callers can write `return
// fail(...)`.
bool AgencyClient::fail(AgencyFailure failure, std::string message) {
    failure_ = failure;
    error_ = std::move(message);
    return false;
}

// Maps an exception to an AgencyFailure and a one-line message. Server SQL errors are sorted by
// their pqxx type. A broken connection is sorted by words in its lowercased text. Anything else is
// Other.
bool AgencyClient::failWith(const std::exception& e) {
    const std::string text = FirstLine(e.what());
    if (dynamic_cast<const pqxx::sql_error*>(&e) != nullptr) {
        if (dynamic_cast<const pqxx::insufficient_privilege*>(&e) != nullptr)
            return fail(AgencyFailure::NotAllowed, "the agency database refused: " + text);
        if (dynamic_cast<const pqxx::undefined_table*>(&e) != nullptr)
            return fail(AgencyFailure::NoSchema,
                        "the agency database holds no agency record; run corvane-cli agency "
                        "init there first");
        return fail(AgencyFailure::Other, "the agency database: " + text);
    }
    if (dynamic_cast<const pqxx::broken_connection*>(&e) != nullptr) {
        // The connection dropped under a transaction: the next call connects again.
        if (impl_->connection && !impl_->connection->is_open()) impl_->connection.reset();
        const std::string lower = Lower(text);
        // Any broken-connection message that mentions "password" lands here, for example a
        // rejected password or one the server asked for and did not get. This test comes before
        // the TLS one, so a message with both words counts as Password.
        if (Contains(lower, "password"))
            return fail(AgencyFailure::Password, "the agency database refused the password (" +
                                                     text +
                                                     "); keep it in ~/.pgpass or give PGPASSWORD");
        // A wording match on the message text: any of these three words marks it as a TLS failure.
        if (Contains(lower, "ssl") || Contains(lower, "certificate") || Contains(lower, "tls"))
            return fail(AgencyFailure::Tls, "the agency database's TLS failed: " + text);
        return fail(AgencyFailure::Unreachable, "the agency database cannot be reached: " + text);
    }
    return fail(AgencyFailure::Other, "the agency database: " + text);
}

bool AgencyClient::connected() const {
    return impl_->connection && impl_->connection->is_open();
}

void AgencyClient::disconnect() {
    impl_->connection.reset();
}

// 0 when there is no open connection.
int AgencyClient::backendPid() const {
    return connected() ? impl_->connection->backendpid() : 0;
}

// Reuses an open connection. Otherwise it drops any closed one and connects anew from the prepared
// text. It never reads the schema, which lets init run against an empty database.
bool AgencyClient::open() {
    if (connected()) return true;
    impl_->connection.reset();
    const AgencyConnectionText prepared =
        PrepareAgencyConnection(connection_, connectTimeoutSeconds_);
    if (!prepared.error.empty())
        return fail(AgencyFailure::Other, "the agency connection text: " + prepared.error);
    try {
        impl_->connection = std::make_unique<pqxx::connection>(prepared.conninfo);
    } catch (const std::exception& e) {
        impl_->connection.reset();
        return failWith(e);
    }
    return true;
}

// open() followed by a schema check. Any result but the exact version drops the connection, so
// every later call goes through this check again. An open connection returns at once and leaves
// the last failure as it was.
bool AgencyClient::connect() {
    if (connected()) return true;
    if (!open()) return false;
    const std::optional<int> version = schemaVersion();
    // schemaVersion has already recorded why it failed; the connection is dropped so the next call
    // starts over.
    if (!version) {
        impl_->connection.reset();
        return false;
    }
    if (*version != kSchemaVersion) {
        // Nothing is read from or sent to a record of another version.
        impl_->connection.reset();
    }
    // Version 0 means the database holds no agency record and version 1 to kSchemaVersion-1 means
    // an older one; both need init and differ only in the message.
    if (*version == 0 || *version < kSchemaVersion) {
        return fail(AgencyFailure::NoSchema,
                    *version == 0
                        ? "the agency database holds no agency record; run corvane-cli "
                          "agency init there first"
                        : "the agency record is version " + std::to_string(*version) +
                              ", older than this program's " + std::to_string(kSchemaVersion) +
                              "; run corvane-cli agency init to bring it up to date");
    }
    if (*version > kSchemaVersion) {
        return fail(AgencyFailure::NewerSchema,
                    "the agency record is version " + std::to_string(*version) +
                        ", newer than this program's " + std::to_string(kSchemaVersion) +
                        "; update Corvane on this laptop");
    }
    // Success clears any earlier failure, so lastFailure() reads None after a good connect.
    failure_ = AgencyFailure::None;
    error_.clear();
    return true;
}

// Needs an open connection but does not check it. It asks to_regclass first, so a database without
// corvane_schema gives 0 instead of an undefined_table error. An empty table gives a NULL max and
// also counts as 0.
std::optional<int> AgencyClient::schemaVersion() {
    if (!impl_->connection) {
        fail(AgencyFailure::Unreachable, "the agency database is not connected");
        return std::nullopt;
    }
    try {
        pqxx::read_transaction t(*impl_->connection);
        const pqxx::result exists = t.exec("SELECT to_regclass('corvane_schema') IS NOT NULL");
        if (!exists[0][0].as<bool>()) return 0;
        const pqxx::result r = t.exec("SELECT max(version) FROM corvane_schema");
        return r[0][0].is_null() ? 0 : r[0][0].as<int>();
    } catch (const std::exception& e) {
        failWith(e);
        return std::nullopt;
    }
}

// Does all its work in one transaction under an advisory lock: roles and the version table, the
// version check, the missing steps, and the new version row. Any exception, or the early return
// for a newer schema, ends the transaction without a commit, so the database is never left between
// versions.
bool AgencyClient::init() {
    if (!open()) return false;
    try {
        pqxx::work t(*impl_->connection);
        // Two inits at once take turns; the second finds the work done.
        t.exec("SELECT pg_advisory_xact_lock(hashtext('corvane agency init'))");
        // Must come before reading corvane_schema, which it creates when absent. The roles must
        // exist before the migration's GRANTs name them.
        t.exec(kRoles);
        const pqxx::result r = t.exec("SELECT max(version) FROM corvane_schema");
        const int version = r[0][0].is_null() ? 0 : r[0][0].as<int>();
        if (version > kSchemaVersion) {
            return fail(AgencyFailure::NewerSchema,
                        "the agency record is version " + std::to_string(version) +
                            ", newer than this program's " + std::to_string(kSchemaVersion) +
                            "; it is left as it is");
        }
        // Stored version 0 with one step runs kMigrations[0]. Stored version 1 runs nothing, which
        // is why a second init changes nothing.
        for (int v = version; v < kMigrationCount; ++v) t.exec(kMigrations[v]);
        // Delete then insert keeps exactly one row, holding the version just reached.
        t.exec("DELETE FROM corvane_schema");
        t.exec("INSERT INTO corvane_schema(version) VALUES (" + std::to_string(kSchemaVersion) +
               ")");
        t.commit();
    } catch (const std::exception& e) {
        return failWith(e);
    }
    failure_ = AgencyFailure::None;
    error_.clear();
    return true;
}

std::optional<std::size_t> AgencyClient::add(const std::vector<AgencyRecord>& rows) {
    // An empty batch returns 0 without connecting.
    if (rows.empty()) return 0;
    if (!connect()) return std::nullopt;
    // In monitor order, so that two laptops sending the same monitors at once take the
    // summary rows' locks in the same order and never wait on each other in a circle.
    std::vector<const AgencyRecord*> sorted;
    sorted.reserve(rows.size());
    // Holds pointers into `rows`, which must stay alive until this call returns. The stable sort
    // keeps each monitor's rows in the order given.
    for (const AgencyRecord& r : rows) sorted.push_back(&r);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        return a->entry.monitorId < b->entry.monitorId;
    });
    // Attempts 0 to 2 retry on a rollback and attempt 3 gives up, so a batch is tried at most four
    // times. Each try rebuilds the transaction and the statement.
    for (int attempt = 0;; ++attempt) {
        try {
            pqxx::work t(*impl_->connection);
            // One multi-row INSERT with every text value quoted by the transaction. The '' for
            // database_user and now() for received_at are only placeholders that the stamp trigger
            // overwrites.
            std::string sql =
                "INSERT INTO corvane_records(uid, station, database_user, received_at, local_id, "
                "time_utc_ms, operation, target_model, target_type, port, firmware, result_code, "
                "result_text, ok, key_file, monitor_id, monitor_name, run_number, run_place, "
                "check_value, image) VALUES ";
            sql.reserve(rows.size() * 1400);
            bool first = true;
            for (const AgencyRecord* r : sorted) {
                const HistoryEntry& e = r->entry;
                if (!first) sql += ',';
                first = false;
                // The laptop's own row number goes into local_id.
                sql += "(" + t.quote(r->uid) + "," + t.quote(station_) + ",'',now()," +
                       std::to_string(e.id) + "," + std::to_string(e.timeUtcMs) + "," +
                       t.quote(std::string(HistoryOperationName(e.operation))) + "," +
                       std::to_string(e.targetModel) + "," + std::to_string(e.targetType) + "," +
                       t.quote(e.port) + "," + t.quote(e.firmware) + "," +
                       std::to_string(e.resultCode) + "," + t.quote(e.resultText) + "," +
                       (e.ok ? "true" : "false") + "," + t.quote(e.keyFile) + "," +
                       t.quote(e.monitorId) + "," + t.quote(e.monitorName) + "," +
                       std::to_string(e.runNumber) + "," + std::to_string(e.runPlace) + ",";
                // The check value and the image go together or not at all. A row without an image
                // stores NULL in both, and the monitor trigger then counts it as neither a write
                // nor a read.
                if (e.image) {
                    sql += std::to_string(e.checkValue()) + "," + HexImage(*e.image) + ")";
                } else {
                    sql += "NULL,NULL)";
                }
            }
            // Rows whose uid is already stored are skipped, so the count covers only new rows. For
            // example, 10 rows with 3 already stored returns 7.
            sql += " ON CONFLICT (uid) DO NOTHING";
            const pqxx::result r = t.exec(sql);
            t.commit();
            return static_cast<std::size_t>(r.affected_rows());
        } catch (const pqxx::transaction_rollback& e) {
            // A deadlock or serialization failure: the server asks for the batch again.
            if (attempt < 3) continue;
            failWith(e);
            return std::nullopt;
        } catch (const std::exception& e) {
            failWith(e);
            return std::nullopt;
        }
    }
}

// Each summary row is LEFT JOINed to its last write (r) and its last read (x), without images. The
// columns are: 0-3 summary, 4 a flag for the write, 5-24 the write, 25 a flag for the read, 26-45
// the read.
std::vector<AgencyMonitor> AgencyClient::monitors(const AgencyMonitorFilter& filter,
                                                  std::size_t limit, std::size_t offset) {
    std::vector<AgencyMonitor> list;
    if (!connect()) return list;
    try {
        pqxx::read_transaction t(*impl_->connection);
        std::string sql =
            "SELECT m.monitor_id, m.monitor_name, m.last_activity_ms, m.last_read_matches, "
            "r.uid IS NOT NULL, " +
            RecordColumns("r") + ", x.uid IS NOT NULL, " + RecordColumns("x") +
            " FROM corvane_monitors m"
            " LEFT JOIN corvane_records r ON r.id = m.last_write_id"
            " LEFT JOIN corvane_records x ON x.id = m.last_read_id WHERE true";
        if (!filter.text.empty()) {
            // The filter is lowercased and LIKE-escaped, so % and _ in it match literally, then
            // wrapped for a substring match. "AB_1" searches for ab\_1 anywhere in the ID or name.
            const std::string pattern = t.quote("%" + t.esc_like(Lower(filter.text)) + "%");
            sql += " AND (lower(m.monitor_id) LIKE " + pattern + " OR lower(m.monitor_name) LIKE " +
                   pattern + ")";
        }
        // since is inclusive and until is exclusive, so adjacent ranges neither overlap nor leave
        // a gap.
        if (filter.sinceUtcMs)
            sql += " AND m.last_activity_ms >= " + std::to_string(*filter.sinceUtcMs);
        if (filter.untilUtcMs)
            sql += " AND m.last_activity_ms < " + std::to_string(*filter.untilUtcMs);
        // Monitors whose read was never compared hold NULL, which `= false` does not match, so
        // they are left out.
        if (filter.differsOnly) sql += " AND m.last_read_matches = false";
        // monitor_id breaks ties in activity time, so the order is total and LIMIT/OFFSET pages
        // neither repeat nor skip a monitor.
        sql += " ORDER BY m.last_activity_ms DESC, m.monitor_id LIMIT " + std::to_string(limit) +
               " OFFSET " + std::to_string(offset);
        for (const pqxx::row& row : t.exec(sql)) {
            AgencyMonitor m;
            m.monitorId = row[0].as<std::string>();
            m.monitorName = row[1].as<std::string>();
            m.lastActivityUtcMs = row[2].as<std::int64_t>();
            if (!row[3].is_null()) m.lastReadMatches = row[3].as<bool>();
            constexpr int kWrite = 5;
            // 5 + 20 + 1 = 26: the read's flag sits at 25, just before its 20 columns.
            constexpr int kRead = kWrite + kRecordColumnCount + 1;
            // The flag is checked first, because RecordOf on the NULL columns of a missing join
            // would throw.
            if (row[4].as<bool>()) m.lastWrite = RecordOf(row, kWrite);
            if (row[kRead - 1].as<bool>()) m.lastRead = RecordOf(row, kRead);
            list.push_back(std::move(m));
        }
    } catch (const std::exception& e) {
        failWith(e);
        // A failure partway through drops the rows already read, so no partial list is returned.
        list.clear();
    }
    return list;
}

std::vector<AgencyRecord> AgencyClient::timeline(const std::string& monitorId, std::size_t limit) {
    std::vector<AgencyRecord> list;
    if (!connect()) return list;
    try {
        pqxx::read_transaction t(*impl_->connection);
        const pqxx::result rows =
            t.exec_params("SELECT " + RecordColumns("r") +
                              " FROM corvane_records r WHERE r.monitor_id = $1"
                              " ORDER BY r.time_utc_ms DESC, r.id DESC LIMIT $2",
                          monitorId, static_cast<long long>(limit));
        for (const pqxx::row& row : rows) list.push_back(RecordOf(row));
    } catch (const std::exception& e) {
        failWith(e);
        list.clear();
    }
    return list;
}

std::optional<AgencyRecord> AgencyClient::find(const std::string& uid) {
    if (!connect()) return std::nullopt;
    try {
        pqxx::read_transaction t(*impl_->connection);
        // lower($1) lets an uppercase UUID text match, because uuid::text is lowercase. The image
        // is selected right after the record columns.
        const pqxx::result rows =
            t.exec_params("SELECT " + RecordColumns("r") +
                              ", r.image FROM corvane_records r WHERE r.uid::text = lower($1)",
                          uid);
        if (rows.empty()) {
            // A missing uid is a failure here, unlike in lastWrite.
            fail(AgencyFailure::Other, "the agency record holds no row " + uid);
            return std::nullopt;
        }
        AgencyRecord record = RecordOf(rows[0]);
        record.entry.image = ImageOf(rows[0][kRecordColumnCount]);
        return record;
    } catch (const std::exception& e) {
        failWith(e);
        return std::nullopt;
    }
}

// Follows the monitor's summary row to its last write, with the image.
std::optional<AgencyRecord> AgencyClient::lastWrite(const std::string& monitorId) {
    if (!connect()) return std::nullopt;
    try {
        pqxx::read_transaction t(*impl_->connection);
        const pqxx::result rows =
            t.exec_params("SELECT " + RecordColumns("r") +
                              ", r.image FROM corvane_monitors m JOIN corvane_records r"
                              " ON r.id = m.last_write_id WHERE m.monitor_id = $1",
                          monitorId);
        // Clears the failure before checking for rows, so nullopt with None means the agency
        // answered and knows no write. FindKeyDrift relies on this to tell that case from a
        // failure.
        failure_ = AgencyFailure::None;
        error_.clear();
        if (rows.empty()) return std::nullopt;
        AgencyRecord record = RecordOf(rows[0]);
        record.entry.image = ImageOf(rows[0][kRecordColumnCount]);
        return record;
    } catch (const std::exception& e) {
        failWith(e);
        return std::nullopt;
    }
}

std::optional<std::int64_t> AgencyClient::count() {
    if (!connect()) return std::nullopt;
    try {
        pqxx::read_transaction t(*impl_->connection);
        // Counts every stored row, from all stations.
        return t.exec("SELECT count(*) FROM corvane_records")[0][0].as<std::int64_t>();
    } catch (const std::exception& e) {
        failWith(e);
        return std::nullopt;
    }
}

}  // namespace corvane
