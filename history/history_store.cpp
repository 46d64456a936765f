#include "history/history_store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <sys/random.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>
#include <variant>

#include "app/targets.h"
#include "params/unit_data.h"

namespace corvane {

namespace {

// A writer waits this long for the other program's transaction before it gives up; a row is
// small, so a real wait is a few milliseconds.
constexpr int kBusyTimeoutMs = 2000;

// Schema steps by the version they lead to; PRAGMA user_version holds the version reached.
constexpr const char* kMigrations[] = {
    // 1: the first schema.
    "CREATE TABLE operations("
    " id INTEGER PRIMARY KEY,"
    " time_utc INTEGER NOT NULL,"  // milliseconds since 1970 UTC
    " operation TEXT NOT NULL,"
    " target_model INTEGER NOT NULL,"
    " target_type INTEGER NOT NULL,"
    " port TEXT NOT NULL,"
    " firmware TEXT NOT NULL,"
    " result_code INTEGER NOT NULL,"
    " result_text TEXT NOT NULL,"
    " ok INTEGER NOT NULL,"
    " key_file TEXT NOT NULL,"
    " monitor_id TEXT NOT NULL,"
    " monitor_name TEXT NOT NULL,"
    // The three searched texts in lower case, so that a search is one instr() a row.
    " search TEXT NOT NULL,"
    " check_value INTEGER,"
    " check_value_valid INTEGER,"
    " run_number INTEGER NOT NULL DEFAULT 0,"
    " run_place INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX operations_time ON operations(time_utc, id);"
    "CREATE INDEX operations_run ON operations(run_number) WHERE run_number > 0;"
    // Counting the rows a search finds reads this narrow index rather than the table.
    "CREATE INDEX operations_search ON operations(search);"
    // The images apart: a search through the operations reads narrow rows, not 512 bytes each.
    "CREATE TABLE images(id INTEGER PRIMARY KEY, image BLOB NOT NULL);"
    "CREATE TRIGGER operations_deleted AFTER DELETE ON operations"
    " BEGIN DELETE FROM images WHERE id = old.id; END;",
    // 2: run numbers are handed out by a row of their own when a run begins, so two programs
    // in production mode at once never share one, and a cleared history never reuses one.
    "CREATE TABLE runs(run_number INTEGER PRIMARY KEY, started_utc INTEGER NOT NULL);"
    "INSERT INTO runs(run_number, started_utc)"
    " SELECT run_number, MIN(time_utc) FROM operations WHERE run_number > 0 GROUP BY run_number;",
    // 3: the operations again with row numbers that are never handed out twice (an id in an
    // old export never names another row after a clear), an id unique beyond this history for
    // the agency's record with the mark of rows sent to it, and the searched texts folded in
    // case beyond ASCII.
    "CREATE TABLE operations_3("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " uid TEXT NOT NULL,"  // a random (version 4) UUID, lower case
    " time_utc INTEGER NOT NULL,"
    " operation TEXT NOT NULL,"
    " target_model INTEGER NOT NULL,"
    " target_type INTEGER NOT NULL,"
    " port TEXT NOT NULL,"
    " firmware TEXT NOT NULL,"
    " result_code INTEGER NOT NULL,"
    " result_text TEXT NOT NULL,"
    " ok INTEGER NOT NULL,"
    " key_file TEXT NOT NULL,"
    " monitor_id TEXT NOT NULL,"
    " monitor_name TEXT NOT NULL,"
    " search TEXT NOT NULL,"
    " check_value INTEGER,"
    " check_value_valid INTEGER,"
    " run_number INTEGER NOT NULL DEFAULT 0,"
    " run_place INTEGER NOT NULL DEFAULT 0,"
    " agency_sent INTEGER NOT NULL DEFAULT 0);"
    "INSERT INTO operations_3(id, uid, time_utc, operation, target_model, target_type, port,"
    " firmware, result_code, result_text, ok, key_file, monitor_id, monitor_name, search,"
    " check_value, check_value_valid, run_number, run_place)"
    " SELECT id, corvane_uid(), time_utc, operation, target_model, target_type, port, firmware,"
    " result_code, result_text, ok, key_file, monitor_id, monitor_name,"
    " corvane_search(key_file, monitor_id, monitor_name), check_value, check_value_valid,"
    " run_number, run_place FROM operations ORDER BY id;"
    "DROP TABLE operations;"
    "ALTER TABLE operations_3 RENAME TO operations;"
    "CREATE INDEX operations_time ON operations(time_utc, id);"
    "CREATE INDEX operations_run ON operations(run_number, time_utc, id) WHERE run_number > 0;"
    "CREATE INDEX operations_search ON operations(search);"
    "CREATE INDEX operations_monitor ON operations(monitor_id);"
    "CREATE UNIQUE INDEX operations_uid ON operations(uid);"
    // The rows still to send, in the order they were recorded.
    "CREATE INDEX operations_unsent ON operations(id) WHERE agency_sent = 0;"
    "CREATE TRIGGER operations_deleted AFTER DELETE ON operations"
    " BEGIN DELETE FROM images WHERE id = old.id; END;",
};
static_assert(std::size(kMigrations) == HistoryStore::kSchemaVersion);

constexpr const char* kColumns =
    "id, time_utc, operation, target_model, target_type, port, firmware, result_code, "
    "result_text, ok, key_file, monitor_id, monitor_name, run_number, run_place, uid, agency_sent";
constexpr const char* kImageColumn = ", (SELECT image FROM images WHERE images.id = operations.id)";

// Key texts are one byte per character, codes 0 to 255: as UTF-8 for the database.
std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// Unicode simple case folding of the letters a technician's texts hold: Latin (with its
// accented letters), Greek and Cyrillic. Other characters stay as they are.
char32_t FoldCase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0xB5) return 0x3BC;  // micro sign: Greek mu
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;
        if (c == 0x178) return 0xFF;
        if (c == 0x17F) return 's';
        const bool upperOdd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return (c % 2 == 1) == upperOdd ? c + 1 : c;
    }
    if (c == 0x1E9E) return 0xDF;  // capital sharp s
    if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return c % 2 ? c : c + 1;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    switch (c) {
        case 0x386:
            return 0x3AC;
        case 0x388:
        case 0x389:
        case 0x38A:
            return c + 37;
        case 0x38C:
            return 0x3CC;
        case 0x38E:
        case 0x38F:
            return c + 63;
        case 0x3C2:
            return 0x3C3;  // final sigma
        case 0x3D0:
            return 0x3B2;
        case 0x3D1:
            return 0x3B8;
        case 0x3D5:
            return 0x3C6;
        case 0x3D6:
            return 0x3C0;
        case 0x3F0:
            return 0x3BA;
        case 0x3F1:
            return 0x3C1;
        case 0x3F5:
            return 0x3B5;
        default:
            break;
    }
    if (c >= 0x3D8 && c <= 0x3EF) return c % 2 ? c : c + 1;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return c % 2 ? c + 1 : c;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return c % 2 ? c : c + 1;
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The search column of a row: the three searched texts, one a line.
std::string SearchColumn(std::string_view keyFile, std::string_view monitorId,
                         std::string_view monitorName) {
    std::string text;
    text.reserve(keyFile.size() + monitorId.size() + monitorName.size() + 2);
    text.append(keyFile).append(1, '\n').append(monitorId).append(1, '\n').append(monitorName);
    return HistorySearchText(text);
}

// SQL functions for the schema steps: corvane_uid() and corvane_search(key file, monitor ID,
// monitor name).
void SqlUid(sqlite3_context* context, int, sqlite3_value**) {
    const std::string uid = NewHistoryUid();
    sqlite3_result_text(context, uid.c_str(), static_cast<int>(uid.size()), SQLITE_TRANSIENT);
}

void SqlSearch(sqlite3_context* context, int count, sqlite3_value** values) {
    std::string_view texts[3];
    for (int i = 0; i < count && i < 3; ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[i]));
        if (text != nullptr) texts[i] = std::string_view(text, sqlite3_value_bytes(values[i]));
    }
    const std::string folded = SearchColumn(texts[0], texts[1], texts[2]);
    sqlite3_result_text(context, folded.c_str(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// The WHERE clause of a filter and its values, bound in order.
struct Where {
    std::string sql;
    std::vector<std::variant<std::int64_t, std::string>> values;

    void add(const std::string& condition) {
        sql += (sql.empty() ? " WHERE " : " AND ") + condition;
    }
};

Where BuildWhere(const HistoryFilter& f, bool forList) {
    Where w;
    if (f.sinceUtcMs) {
        w.add("time_utc >= ?");
        w.values.emplace_back(*f.sinceUtcMs);
    }
    if (f.untilUtcMs) {
        w.add("time_utc < ?");
        w.values.emplace_back(*f.untilUtcMs);
    }
    if (f.operation) {
        w.add("operation = ?");
        w.values.emplace_back(std::string(HistoryOperationName(*f.operation)));
    }
    if (f.ok) {
        w.add("ok = ?");
        w.values.emplace_back(std::int64_t{*f.ok ? 1 : 0});
    }
    if (f.targetModel) {
        w.add("target_model = ?");
        w.values.emplace_back(std::int64_t{*f.targetModel});
    }
    if (f.runNumber) {
        w.add("run_number > 0 AND run_number = ?");  // the first half picks the run index
        w.values.emplace_back(*f.runNumber);
    }
    if (!f.text.empty()) {
        // A text found in few rows: those rows come from the narrow search index in one pass,
        // where walking the time index would read the whole table for them.
        w.add(forList && f.fewMatches
                  ? "id IN (SELECT id FROM operations WHERE instr(search, ?) > 0)"
                  : "instr(search, ?) > 0");
        w.values.emplace_back(HistorySearchText(f.text));
    }
    return w;
}

void Bind(SQLite::Statement& s, const Where& w, int& index) {
    for (const auto& v : w.values) {
        ++index;
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            s.bind(index, *n);
        } else {
            s.bind(index, std::get<std::string>(v));
        }
    }
}

HistoryEntry ReadRow(SQLite::Statement& s, bool withImage) {
    HistoryEntry e;
    e.id = s.getColumn(0).getInt64();
    e.timeUtcMs = s.getColumn(1).getInt64();
    e.operation =
        HistoryOperationFromName(s.getColumn(2).getString()).value_or(HistoryOperation::Read);
    e.targetModel = s.getColumn(3).getInt();
    e.targetType = s.getColumn(4).getInt();
    e.port = s.getColumn(5).getString();
    e.firmware = s.getColumn(6).getString();
    e.resultCode = s.getColumn(7).getInt();
    e.resultText = s.getColumn(8).getString();
    e.ok = s.getColumn(9).getInt() != 0;
    e.keyFile = s.getColumn(10).getString();
    e.monitorId = s.getColumn(11).getString();
    e.monitorName = s.getColumn(12).getString();
    e.runNumber = s.getColumn(13).getInt64();
    e.runPlace = s.getColumn(14).getInt();
    e.uid = s.getColumn(15).getString();
    e.agencySent = s.getColumn(16).getInt() != 0;
    if (withImage) {
        const SQLite::Column blob = s.getColumn(17);
        if (!blob.isNull() && static_cast<std::size_t>(blob.getBytes()) == kKeySize) {
            KeyImage image{};
            const auto* bytes = static_cast<const std::uint8_t*>(blob.getBlob());
            std::copy(bytes, bytes + kKeySize, image.begin());
            e.image = image;
        }
    }
    return e;
}

std::int64_t NowUtcMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::tm LocalTm(std::int64_t timeUtcMs) {
    const std::time_t seconds = static_cast<std::time_t>(timeUtcMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

std::string HexImage(const KeyImage& image) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(kKeySize * 2);
    for (const std::uint8_t b : image) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

std::string HistorySearchText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int length = b < 0x80           ? 1
                           : (b >> 5) == 0x6  ? 2
                           : (b >> 4) == 0xE  ? 3
                           : (b >> 3) == 0x1E ? 4
                                              : 0;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            // Not UTF-8: the byte as it is, so that what is searched for still matches itself.
            out += text[i++];
            continue;
        }
        AppendUtf8(out, FoldCase(c));
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string NewHistoryUid() {
    // Straight from the system's entropy at every call: a generator kept in the program would
    // repeat itself in a forked child.
    std::uint8_t bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            std::random_device device;
            for (; got < sizeof bytes; ++got) bytes[got] = static_cast<std::uint8_t>(device());
        }
    }
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (int i = 0; i < 8; ++i) {
        high = high << 8 | bytes[i];
        low = low << 8 | bytes[8 + i];
    }
    high = (high & ~std::uint64_t{0xF000}) | 0x4000;                       // version 4
    low = (low & ~(std::uint64_t{0xC} << 60)) | (std::uint64_t{8} << 60);  // RFC 4122 variant
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                  static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return text;
}

std::string_view HistoryOperationName(HistoryOperation operation) {
    switch (operation) {
        case HistoryOperation::Read:
            return "read";
        case HistoryOperation::Write:
            return "write";
        case HistoryOperation::Verify:
            return "verify";
        case HistoryOperation::ProductionWrite:
            return "production write";
        case HistoryOperation::Compare:
            return "compare";
    }
    return "read";
}

std::optional<HistoryOperation> HistoryOperationFromName(std::string_view name) {
    for (const HistoryOperation op : kHistoryOperations) {
        if (name == HistoryOperationName(op)) return op;
    }
    if (name == "production-write" || name == "production")
        return HistoryOperation::ProductionWrite;
    return std::nullopt;
}

std::uint16_t HistoryEntry::checkValue() const {
    if (!image) return 0;
    return static_cast<std::uint16_t>((*image)[kOffsetCrcHigh] << 8 | (*image)[kOffsetCrcLow]);
}

bool HistoryEntry::checkValueValid() const {
    return image && CheckBufferCRC(*image);
}

void DescribeHistoryImage(HistoryEntry& entry) {
    entry.monitorId.clear();
    entry.monitorName.clear();
    if (!entry.image) return;
    const KeyImage& image = *entry.image;
    Family family = FamilyOf(entry.targetModel);
    if (family == Family::None) family = FamilyOfFormatVersion(image[kOffsetFormatVersion]);
    switch (family) {
        case Family::Vtr: {
            const VtrUnitData u = DecodeVtrUnitData(image);
            entry.monitorId = Latin1ToUtf8(u.monitorId);
            entry.monitorName = Latin1ToUtf8(u.userId);
            break;
        }
        case Family::Vtr2: {
            const Vtr2UnitData u = DecodeVtr2UnitData(image);
            entry.monitorId = Latin1ToUtf8(u.monitorId);
            entry.monitorName = Latin1ToUtf8(u.userId);
            break;
        }
        case Family::Rpn: {
            const RpnUnitData u = DecodeRpnUnitData(image);
            entry.monitorId = std::to_string(u.monitorIdNumber);
            entry.monitorName = Latin1ToUtf8(u.monitorName);
            break;
        }
        case Family::None:
            break;
    }
}

void StampHistoryEntry(HistoryEntry& entry) {
    entry.timeUtcMs = NowUtcMs();
    DescribeHistoryImage(entry);
}

struct HistoryStore::Db {
    explicit Db(const std::string& path)
        : db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs) {}
    SQLite::Database db;
    std::unique_ptr<SQLite::Statement> insert;
    std::unique_ptr<SQLite::Statement> insertImage;
};

HistoryStore::HistoryStore() = default;
HistoryStore::~HistoryStore() = default;

bool HistoryStore::fail(std::string_view what, const std::exception& e) {
    error_ = std::string(what) + ": " + e.what();
    return false;
}

bool HistoryStore::isOpen() const {
    return db_ != nullptr;
}

bool HistoryStore::open(const std::string& path) {
    db_.reset();
    path_ = path;
    error_.clear();
    const std::filesystem::path file(path);
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            error_ = "cannot make the folder " + file.parent_path().string() + ": " + ec.message();
            return false;
        }
    }
    try {
        auto db = std::make_unique<Db>(path);
        // A history of a newer program is not touched at all, not even its journal mode.
        int version = db->db.execAndGet("PRAGMA user_version").getInt();
        if (version > kSchemaVersion) {
            error_ = path + " was made by a newer version of the program (schema " +
                     std::to_string(version) + ")";
            return false;
        }
        // The write-ahead log lets the window program and the command-line tool write at once;
        // NORMAL syncs at checkpoints only, which keeps a record to a fraction of a millisecond
        // and loses nothing when a program ends abruptly.
        db->db.exec("PRAGMA journal_mode=WAL");
        db->db.exec("PRAGMA synchronous=NORMAL");
        db->db.createFunction("corvane_uid", 0, false, nullptr, SqlUid);
        db->db.createFunction("corvane_search", 3, true, nullptr, SqlSearch);
        if (version < kSchemaVersion) {
            SQLite::Transaction migration(db->db, SQLite::TransactionBehavior::IMMEDIATE);
            // Another program may have migrated while this one waited for the lock.
            version = db->db.execAndGet("PRAGMA user_version").getInt();
            for (; version < kSchemaVersion; ++version) {
                db->db.exec(kMigrations[version]);
                db->db.exec("PRAGMA user_version=" + std::to_string(version + 1));
            }
            migration.commit();
        }
        db->insert = std::make_unique<SQLite::Statement>(
            db->db,
            "INSERT INTO operations(time_utc, operation, target_model, target_type, port, "
            "firmware, result_code, result_text, ok, key_file, monitor_id, monitor_name, "
            "search, check_value, check_value_valid, run_number, run_place, uid, agency_sent) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        db->insertImage = std::make_unique<SQLite::Statement>(
            db->db, "INSERT INTO images(id, image) VALUES(?,?)");
        db_ = std::move(db);
    } catch (const std::exception& e) {
        return fail("cannot open " + path, e);
    }
    return true;
}

bool HistoryStore::insert(HistoryEntry& e) {
    SQLite::Statement& s = *db_->insert;
    s.reset();
    s.clearBindings();
    s.bind(1, static_cast<std::int64_t>(e.timeUtcMs));
    s.bind(2, std::string(HistoryOperationName(e.operation)));
    s.bind(3, e.targetModel);
    s.bind(4, e.targetType);
    s.bind(5, e.port);
    s.bind(6, e.firmware);
    s.bind(7, e.resultCode);
    s.bind(8, e.resultText);
    s.bind(9, e.ok ? 1 : 0);
    s.bind(10, e.keyFile);
    s.bind(11, e.monitorId);
    s.bind(12, e.monitorName);
    s.bind(13, SearchColumn(e.keyFile, e.monitorId, e.monitorName));
    if (e.image) {
        s.bind(14, static_cast<int>(e.checkValue()));
        s.bind(15, e.checkValueValid() ? 1 : 0);
    }
    s.bind(16, static_cast<std::int64_t>(e.runNumber));
    s.bind(17, e.runPlace);
    if (e.uid.empty()) e.uid = NewHistoryUid();
    s.bind(18, e.uid);
    s.bind(19, e.agencySent ? 1 : 0);
    s.exec();
    e.id = db_->db.getLastInsertRowid();
    if (e.image) {
        SQLite::Statement& image = *db_->insertImage;
        image.reset();
        image.bind(1, static_cast<std::int64_t>(e.id));
        image.bind(2, e.image->data(), static_cast<int>(kKeySize));
        image.exec();
    }
    return true;
}

bool HistoryStore::pruneInTransaction() {
    if (retention_.days > 0) {
        SQLite::Statement s(db_->db, "DELETE FROM operations WHERE time_utc < ?");
        s.bind(1, static_cast<std::int64_t>(NowUtcMs() - std::int64_t{retention_.days} * 86400000));
        s.exec();
    }
    if (retention_.rows > 0) {
        SQLite::Statement s(db_->db,
                            "DELETE FROM operations WHERE id <= (SELECT id FROM operations ORDER "
                            "BY id DESC LIMIT 1 OFFSET ?)");
        s.bind(1, static_cast<std::int64_t>(retention_.rows));
        s.exec();
    }
    return true;
}

bool HistoryStore::add(HistoryEntry& entry) {
    if (!db_) {
        if (error_.empty()) error_ = "the history is not open";
        return false;
    }
    try {
        SQLite::Transaction transaction(db_->db, SQLite::TransactionBehavior::IMMEDIATE);
        insert(entry);
        pruneInTransaction();
        transaction.commit();
    } catch (const std::exception& e) {
        return fail("cannot write to " + path_, e);
    }
    return true;
}

bool HistoryStore::addMany(std::vector<HistoryEntry>& entries) {
    if (!db_) return false;
    try {
        SQLite::Transaction transaction(db_->db, SQLite::TransactionBehavior::IMMEDIATE);
        for (HistoryEntry& e : entries) insert(e);
        transaction.commit();
    } catch (const std::exception& e) {
        return fail("cannot write to " + path_, e);
    }
    return true;
}

bool HistoryStore::prune() {
    if (!db_) return false;
    try {
        SQLite::Transaction transaction(db_->db, SQLite::TransactionBehavior::IMMEDIATE);
        pruneInTransaction();
        transaction.commit();
    } catch (const std::exception& e) {
        return fail("cannot prune " + path_, e);
    }
    return true;
}

bool HistoryStore::clear() {
    if (!db_) return false;
    try {
        db_->db.exec("DELETE FROM operations");
    } catch (const std::exception& e) {
        return fail("cannot clear " + path_, e);
    }
    return true;
}

std::vector<HistoryEntry> HistoryStore::list(const HistoryFilter& filter, std::size_t limit,
                                             const std::optional<HistoryCursor>& after,
                                             bool withImages) {
    std::vector<HistoryEntry> rows;
    if (!db_) return rows;
    try {
        Where w = BuildWhere(filter, true);
        // Keyset paging: each page starts below the last row of the previous one, so a page
        // deep in a long history costs what the first does.
        if (after) {
            w.values.insert(w.values.begin(), {after->timeUtcMs, after->timeUtcMs, after->id});
            w.sql = (w.sql.empty() ? " WHERE " : " WHERE (") +
                    std::string("(time_utc < ? OR (time_utc = ? AND id < ?))") +
                    (w.sql.empty() ? "" : ") AND (" + w.sql.substr(7) + ")");
        }
        std::string sql = std::string("SELECT ") + kColumns + (withImages ? kImageColumn : "") +
                          " FROM operations" + w.sql + " ORDER BY time_utc DESC, id DESC LIMIT ?";
        SQLite::Statement s(db_->db, sql);
        int index = 0;
        Bind(s, w, index);
        s.bind(index + 1, static_cast<std::int64_t>(limit));
        while (s.executeStep()) rows.push_back(ReadRow(s, withImages));
    } catch (const std::exception& e) {
        fail("cannot read " + path_, e);
        rows.clear();
    }
    return rows;
}

std::optional<std::int64_t> HistoryStore::count(const HistoryFilter& filter) {
    if (!db_) return std::nullopt;
    try {
        const Where w = BuildWhere(filter, false);
        SQLite::Statement s(db_->db, "SELECT COUNT(*) FROM operations" + w.sql);
        int index = 0;
        Bind(s, w, index);
        if (s.executeStep()) return s.getColumn(0).getInt64();
    } catch (const std::exception& e) {
        fail("cannot read " + path_, e);
    }
    return std::nullopt;
}

std::optional<HistoryEntry> HistoryStore::find(std::int64_t id) {
    if (!db_) return std::nullopt;
    try {
        SQLite::Statement s(db_->db, std::string("SELECT ") + kColumns + kImageColumn +
                                         " FROM operations WHERE id = ?");
        s.bind(1, static_cast<std::int64_t>(id));
        if (s.executeStep()) return ReadRow(s, true);
        error_ = "no history entry " + std::to_string(id);
    } catch (const std::exception& e) {
        fail("cannot read " + path_, e);
    }
    return std::nullopt;
}

std::vector<HistoryEntry> HistoryStore::unsent(std::size_t limit) {
    std::vector<HistoryEntry> rows;
    error_.clear();
    if (!db_) {
        error_ = "the history is not open";
        return rows;
    }
    try {
        SQLite::Statement s(db_->db, std::string("SELECT ") + kColumns + kImageColumn +
                                         " FROM operations WHERE agency_sent = 0"
                                         " ORDER BY id LIMIT ?");
        s.bind(1, static_cast<std::int64_t>(limit));
        while (s.executeStep()) rows.push_back(ReadRow(s, true));
    } catch (const std::exception& e) {
        fail("cannot read " + path_, e);
        rows.clear();
    }
    return rows;
}

bool HistoryStore::markSent(const std::vector<std::int64_t>& ids) {
    if (!db_) {
        error_ = "the history is not open";
        return false;
    }
    try {
        SQLite::Transaction transaction(db_->db);
        SQLite::Statement s(db_->db, "UPDATE operations SET agency_sent = 1 WHERE id = ?");
        for (const std::int64_t id : ids) {
            s.bind(1, static_cast<std::int64_t>(id));
            s.exec();
            s.reset();
        }
        transaction.commit();
        return true;
    } catch (const std::exception& e) {
        return fail("cannot write " + path_, e);
    }
}

std::optional<std::int64_t> HistoryStore::nextRunNumber() {
    if (!db_) return std::nullopt;
    try {
        // One statement: it holds the write lock from the look at the highest number to the
        // insert of the next.
        SQLite::Statement s(db_->db,
                            "INSERT INTO runs(run_number, started_utc) SELECT MAX("
                            "(SELECT COALESCE(MAX(run_number), 0) FROM runs),"
                            "(SELECT COALESCE(MAX(run_number), 0) FROM operations)) + 1, ?");
        s.bind(1, static_cast<std::int64_t>(NowUtcMs()));
        s.exec();
        return db_->db.getLastInsertRowid();
    } catch (const std::exception& e) {
        fail("cannot read " + path_, e);
    }
    return std::nullopt;
}

std::string HistoryKeyFileText(const std::string& path) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return path;
    std::string prefix(home);
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    if (prefix.size() > 1 && path.size() > prefix.size() &&
        path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/') {
        return "~" + path.substr(prefix.size());
    }
    return path;
}

std::string DefaultHistoryPath() {
    std::filesystem::path base;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : ".") / ".local" / "share";
    }
    return (base / "corvane" / "history.sqlite").string();
}

std::string HistoryLocalTimeText(std::int64_t timeUtcMs) {
    const std::tm t = LocalTm(timeUtcMs);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string HistoryIsoTimeText(std::int64_t timeUtcMs) {
    const std::tm t = LocalTm(timeUtcMs);
    const long offset = t.tm_gmtoff / 60;
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  static_cast<int>(((timeUtcMs % 1000) + 1000) % 1000), offset < 0 ? '-' : '+',
                  std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

std::optional<std::int64_t> ParseHistoryTime(std::string_view text, bool endOfDay) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const std::string t(text);
    char sep = 0;
    int used = 0;
    bool dateOnly = false;
    if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 &&
        used == static_cast<int>(t.size())) {
        dateOnly = true;
    } else if (std::sscanf(t.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &s,
                           &used) == 7 &&
               used == static_cast<int>(t.size())) {
    } else if (s = 0, std::sscanf(t.c_str(), "%4d-%2d-%2d%c%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi,
                                  &used) == 6 &&
                          used == static_cast<int>(t.size())) {
    } else {
        return std::nullopt;
    }
    if (!dateOnly && sep != ' ' && sep != 'T') return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 1970 || h < 0 ||
        mi < 0 || s < 0)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d + (dateOnly && endOfDay ? 1 : 0);
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    if (when == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(when) * 1000;
}

std::string HistoryCsvHeader() {
    return "id,time,operation,target,port,firmware,result_code,result,ok,key_file,monitor_id,"
           "monitor_name,check_value,run,place,image\r\n";
}

std::string HistoryCsvRow(const HistoryEntry& e) {
    char check[8] = "";
    if (e.image) std::snprintf(check, sizeof check, "%04X", e.checkValue());
    std::string row;
    row += std::to_string(e.id) + ',';
    row += HistoryIsoTimeText(e.timeUtcMs) + ',';
    row += CsvField(HistoryOperationName(e.operation)) + ',';
    row += CsvField(TargetName(e.targetModel, e.targetType)) + ',';
    row += CsvField(e.port) + ',';
    row += CsvField(e.firmware) + ',';
    row += std::to_string(e.resultCode) + ',';
    row += CsvField(e.resultText) + ',';
    row += std::string(e.ok ? "ok" : "failed") + ',';
    row += CsvField(e.keyFile) + ',';
    row += CsvField(e.monitorId) + ',';
    row += CsvField(e.monitorName) + ',';
    row += std::string(check) + ',';
    row += (e.runNumber > 0 ? std::to_string(e.runNumber) : "") + ',';
    row += (e.runNumber > 0 ? std::to_string(e.runPlace) : "") + ',';
    row += e.image ? HexImage(*e.image) : "";
    return row + "\r\n";
}

std::string HistoryJson(const std::vector<HistoryEntry>& entries) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const HistoryEntry& e : entries) {
        nlohmann::ordered_json row;
        row["id"] = e.id;
        row["time"] = HistoryIsoTimeText(e.timeUtcMs);
        row["timeUtcMs"] = e.timeUtcMs;
        row["operation"] = HistoryOperationName(e.operation);
        row["targetModel"] = e.targetModel;
        row["targetType"] = e.targetType;
        row["target"] = TargetName(e.targetModel, e.targetType);
        row["port"] = e.port;
        row["firmware"] = e.firmware;
        row["resultCode"] = e.resultCode;
        row["result"] = e.resultText;
        row["ok"] = e.ok;
        row["keyFile"] = e.keyFile;
        row["monitorId"] = e.monitorId;
        row["monitorName"] = e.monitorName;
        if (e.image) {
            char check[8];
            std::snprintf(check, sizeof check, "%04X", e.checkValue());
            row["checkValue"] = check;
            row["checkValueValid"] = e.checkValueValid();
            row["image"] = HexImage(*e.image);
        } else {
            row["checkValue"] = nullptr;
            row["checkValueValid"] = nullptr;
            row["image"] = nullptr;
        }
        if (e.runNumber > 0) {
            row["run"] = e.runNumber;
            row["place"] = e.runPlace;
        }
        rows.push_back(std::move(row));
    }
    // Texts from a key may hold any byte; replace what is not UTF-8 rather than fail.
    return rows.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace corvane

namespace corvane {

void HistoryRecorder::configure(const std::string& path, const HistoryRetention& retention) {
    path_ = path;
    retention_ = retention;
    store_.setRetention(retention);
}

HistoryStore* HistoryRecorder::store() {
    if (store_.isOpen() && store_.path() == path_) return &store_;
    if (path_.empty()) path_ = DefaultHistoryPath();
    if (!store_.open(path_)) {
        error_ = store_.lastError();
        return nullptr;
    }
    store_.setRetention(retention_);
    return &store_;
}

bool HistoryRecorder::record(HistoryEntry& entry) {
    if (!enabled_) return true;
    entry.keyFile = HistoryKeyFileText(entry.keyFile);
    if (entry.timeUtcMs == 0) {
        StampHistoryEntry(entry);
    } else {
        DescribeHistoryImage(entry);
    }
    HistoryStore* store = this->store();
    if (store == nullptr || !store->add(entry)) {
        if (store != nullptr) error_ = store->lastError();
        failed_ = true;
        return false;
    }
    return true;
}

bool HistoryRecorder::takeFirstFailure() {
    if (!failed_ || told_) return false;
    told_ = true;
    return true;
}

}  // namespace corvane
