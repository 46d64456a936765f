// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <system_error>
#include <variant>

#include "app/targets.h"
#include "params/unit_data.h"

namespace corvane {

namespace {

// A writer waits this long for another program's transaction before it gives up. A row is
// small and long work (prune, clear) goes in short transactions, so a real wait is a few
// milliseconds; the margin is for a slow disk, a busy machine, or an old program's long work.
constexpr int kBusyTimeoutMs = 10000;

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
// Step kMigrations[v] takes a history from version v to v+1 in open(), so the array must have
// exactly kSchemaVersion steps; adding a step without raising the version, or the reverse, stops
// the build.
static_assert(std::size(kMigrations) == HistoryStore::kSchemaVersion);

// ReadRow reads these by position: 0 is id, 16 is agency_sent and 17 is check_value, so a change
// here needs the same change there. When kImageColumn is added it becomes column 18.
constexpr const char* kColumns =
    "id, time_utc, operation, target_model, target_type, port, firmware, result_code, "
    "result_text, ok, key_file, monitor_id, monitor_name, run_number, run_place, uid, agency_sent, "
    "check_value";
// A subquery rather than a join, so an operation with no image row still comes back, with NULL in
// column 18.
constexpr const char* kImageColumn = ", (SELECT image FROM images WHERE images.id = operations.id)";

// Unicode simple case folding of the letters a technician's texts hold: Latin (with its
// accented letters), Greek and Cyrillic. Other characters stay as they are.
char32_t FoldCase(char32_t c) {
    // ASCII moves only A–Z, by 32: 'A' (0x41) becomes 'a' (0x61).
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    // Latin-1 capitals sit 32 below their small letters; 0xD7 in that range has no small form and
    // is skipped.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0xB5) return 0x3BC;  // micro sign: Greek mu
    // In this block a capital and its small letter are neighbours. The capital is usually even,
    // but it is odd in the two ranges of upperOdd.
    if (c >= 0x100 && c <= 0x17F) {
        // These four code points are outside the pairing and come back unchanged.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;
        if (c == 0x178) return 0xFF;
        if (c == 0x17F) return 's';
        const bool upperOdd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // Worked cases: 0x100 is even and not in upperOdd, so it becomes 0x101, and 0x101 stays.
        // 0x139 is odd and in upperOdd, so it becomes 0x13A, and 0x13A stays.
        return (c % 2 == 1) == upperOdd ? c + 1 : c;
    }
    if (c == 0x1E9E) return 0xDF;  // capital sharp s
    // Latin Extended Additional pairs have an even capital; 0x1E96–0x1E9F fall outside both ranges
    // and stay as they are.
    if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return c % 2 ? c : c + 1;
    // Greek capitals are 32 below their small letters; 0x3A2 holds no letter and is skipped.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    // Accented Greek capitals and variant letter forms are not at one fixed distance, so each has
    // its own case. For example 0x388 + 37 = 0x3AD.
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
    // Archaic Greek and Coptic pairs, even capital first.
    if (c >= 0x3D8 && c <= 0x3EF) return c % 2 ? c : c + 1;
    // Cyrillic capitals 0x400–0x40F map 80 up to 0x450–0x45F; the basic capitals 0x410–0x42F map
    // 32 up.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c == 0x4C0) return 0x4CF;
    // Here the capital is odd, so the pairing is the reverse of the blocks around it.
    if (c >= 0x4C1 && c <= 0x4CE) return c % 2 ? c + 1 : c;
    // The remaining Cyrillic pairs have an even capital.
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return c % 2 ? c : c + 1;
    return c;
}

// Writes one code point as 1 to 4 UTF-8 bytes, chosen by range. Example: 0x3BC gives
// 0xC0|(0x3BC>>6) = 0xCE, then 0x80|(0x3BC&0x3F) = 0xBC.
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
    // Joining with newlines means a search text without a newline cannot match across the end of
    // one field and the start of the next; the 2 reserved bytes are the two separators.
    std::string text;
    text.reserve(keyFile.size() + monitorId.size() + monitorName.size() + 2);
    text.append(keyFile).append(1, '\n').append(monitorId).append(1, '\n').append(monitorName);
    // The column is folded by the same function as the text searched for, so a case-insensitive
    // search is a plain substring test.
    return HistorySearchText(text);
}

// SQL functions for the schema steps: corvane_uid() and corvane_search(key file, monitor ID,
// monitor name).
void SqlUid(sqlite3_context* context, int, sqlite3_value**) {
    // SqlUid is registered as non-deterministic, so schema step 3 calls it for every copied row
    // and each row gets its own uid. SQLITE_TRANSIENT makes SQLite copy the text before the local
    // string goes away.
    const std::string uid = NewHistoryUid();
    sqlite3_result_text(context, uid.c_str(), static_cast<int>(uid.size()), SQLITE_TRANSIENT);
}

// An SQL NULL argument gives a null pointer and leaves that text empty. The count of arguments is
// capped at the three texts SearchColumn takes.
void SqlSearch(sqlite3_context* context, int count, sqlite3_value** values) {
    std::string_view texts[3];
    for (int i = 0; i < count && i < 3; ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[i]));
        // sqlite3_value_bytes is called after sqlite3_value_text so that the length is that of the
        // UTF-8 text just produced.
        if (text != nullptr) texts[i] = std::string_view(text, sqlite3_value_bytes(values[i]));
    }
    const std::string folded = SearchColumn(texts[0], texts[1], texts[2]);
    sqlite3_result_text(context, folded.c_str(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// The WHERE clause of a filter and its values, bound in order.
struct Where {
    // Empty, or starting with exactly " WHERE "; list() relies on that prefix when it puts a
    // cursor condition in front.
    std::string sql;
    // One value for each '?' in sql, in the order the placeholders appear; Bind numbers them from
    // this order.
    std::vector<std::variant<std::int64_t, std::string>> values;

    // The first condition opens the clause and later ones are joined with AND. Callers push each
    // condition's values right after adding it, which keeps sql and values in step.
    void add(const std::string& condition) {
        sql += (sql.empty() ? " WHERE " : " AND ") + condition;
    }
};

// Each set field of the filter adds one condition. An empty filter gives empty sql and matches
// every row. The start time is inclusive and the end time exclusive.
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
    if (!f.operations.empty()) {
        // One placeholder per chosen operation, bound to its stored name: {Read, Write} gives
        // "operation IN (?,?)" with "read" and "write".
        std::string in = "operation IN (";
        for (std::size_t i = 0; i < f.operations.size(); ++i) {
            in += i == 0 ? "?" : ",?";
            w.values.emplace_back(std::string(HistoryOperationName(f.operations[i])));
        }
        w.add(in + ")");
    }
    if (f.monitorId) {
        w.add("monitor_id = ?");
        w.values.emplace_back(*f.monitorId);
    }
    if (f.ok) {
        w.add("ok = ?");
        // The ok column holds 1 or 0, so the flag is bound as that number.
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
        // The text searched for is folded like the column: "ÉCOLE" and "école" both become "école"
        // and match the same rows.
        w.values.emplace_back(HistorySearchText(f.text));
    }
    return w;
}

// index is a running 1-based placeholder number. It is passed by reference so the caller can bind
// LIMIT and OFFSET at index+1 and index+2 after the filter's values.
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

// Column numbers follow kColumns. An operation name it does not know reads as Read, not as an
// error.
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
    // check_value is NULL only when a row was written without an image, because insert binds it
    // only then. A NULL reads as 0 in storedCheckValue.
    e.hasImage = !s.getColumn(17).isNull();
    e.storedCheckValue = static_cast<std::uint16_t>(s.getColumn(17).getInt());
    if (withImage) {
        const SQLite::Column blob = s.getColumn(18);
        // A blob of any length other than kKeySize leaves e.image empty, so a short or long blob
        // is never copied.
        if (!blob.isNull() && static_cast<std::size_t>(blob.getBytes()) == kKeySize) {
            KeyImage image{};
            const auto* bytes = static_cast<const std::uint8_t*>(blob.getBlob());
            std::copy(bytes, bytes + kKeySize, image.begin());
            e.image = image;
        }
    }
    return e;
}

// Milliseconds since 1970 on the system clock, the unit of the time_utc column.
std::int64_t NowUtcMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::tm LocalTm(std::int64_t timeUtcMs) {
    // Milliseconds are cut to whole seconds because localtime_r takes a time_t; callers print the
    // milliseconds apart.
    const std::time_t seconds = static_cast<std::time_t>(timeUtcMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// Two upper-case hex digits per byte, high half first: 0x3C gives "3C". An image gives twice
// kKeySize characters.
std::string HexImage(const KeyImage& image) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out(kKeySize * 2, '0');
    char* digit = out.data();
    for (const std::uint8_t b : image) {
        *digit++ = kDigits[b >> 4];
        *digit++ = kDigits[b & 0x0F];
    }
    return out;
}

// A plain field goes out as it is. A comma, quote or line break puts the field in quotes and
// doubles each quote, so say "x" becomes "say ""x""". A field that starts like a formula is always
// quoted.
std::string CsvField(std::string_view text) {
    // A spreadsheet takes a field that begins with one of these as a formula: with an
    // apostrophe in front it takes it as text ("=HYPERLINK(...)" as a monitor ID).
    const bool formula =
        !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    if (!formula && text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    // =1+1 becomes "'=1+1" (in quotes, with an apostrophe in front).
    std::string out = formula ? "\"'" : "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

// Decodes UTF-8 leniently and folds the case of each code point. Example: "Ä" is C3 84, which
// decodes to (0x03<<6)|0x04 = 0xC4, folds to 0xE4, and is written back as C3 A4.
std::string HistorySearchText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 110xxxxx means 2, 1110xxxx means 3, 11110xxx means 4. A
        // stray continuation byte or 0xF8 and above gives 0, which is invalid.
        const int length = b < 0x80           ? 1
                           : (b >> 5) == 0x6  ? 2
                           : (b >> 4) == 0xE  ? 3
                           : (b >> 3) == 0x1E ? 4
                                              : 0;
        // A sequence cut off by the end of the text is invalid too, so its bytes are copied one at
        // a time.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Only one byte is copied; the next byte starts a new attempt, so valid text after a bad
        // byte is still folded.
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

// Returns a lower-case version 4 UUID of 36 characters.
std::string NewHistoryUid() {
    // Straight from the system's entropy at every call: a generator kept in the program would
    // repeat itself in a forked child.
    std::uint8_t bytes[16];
    std::size_t got = 0;
    // Short reads add up. EINTR retries; any other error fills the remaining bytes from
    // std::random_device, so the loop always ends with 16 bytes.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            std::random_device device;
            for (; got < sizeof bytes; ++got) bytes[got] = static_cast<std::uint8_t>(device());
        }
    }
    // The 16 bytes are packed big-endian: bytes 0–7 make high and bytes 8–15 make low.
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (int i = 0; i < 8; ++i) {
        high = high << 8 | bytes[i];
        low = low << 8 | bytes[8 + i];
    }
    // Bits 12–15 of high are the first digit of the third group, so that group always starts with
    // 4.
    high = (high & ~std::uint64_t{0xF000}) | 0x4000;                       // version 4
    // The top two bits of low become 10, so the fourth group always starts with 8, 9, a or b.
    low = (low & ~(std::uint64_t{0xC} << 60)) | (std::uint64_t{8} << 60);  // RFC 4122 variant
    // 8-4-4-4-12 digits and 4 dashes make 36 characters, which fits in 40 with the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                  static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return text;
}

// These names are what the operation column stores and what filters bind. ReadRow turns a stored
// name that HistoryOperationFromName does not find into Read.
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
    // Reached only for a value outside the enumerators; it reads as "read".
    return "read";
}

// Exact stored names are tried first; two other spellings are also accepted for a production
// write. Anything else gives nullopt.
std::optional<HistoryOperation> HistoryOperationFromName(std::string_view name) {
    for (const HistoryOperation op : kHistoryOperations) {
        if (name == HistoryOperationName(op)) return op;
    }
    if (name == "production-write" || name == "production")
        return HistoryOperation::ProductionWrite;
    return std::nullopt;
}

// Taken from the image's two check bytes, high byte first: 0x12 and 0x34 give 0x1234. With no
// image loaded it is the value read from the table.
std::uint16_t HistoryEntry::checkValue() const {
    if (!image) return storedCheckValue;
    return static_cast<std::uint16_t>((*image)[kOffsetCrcHigh] << 8 | (*image)[kOffsetCrcLow]);
}

// False whenever no image is loaded, even if the row has one in the table.
bool HistoryEntry::checkValueValid() const {
    return image && CheckBufferCRC(*image);
}

// The monitor texts are always derived from the image and never kept from the caller; with no
// image both end up empty.
void DescribeHistoryImage(HistoryEntry& entry) {
    entry.monitorId.clear();
    entry.monitorName.clear();
    if (!entry.image) return;
    MonitorTexts texts = MonitorTextsOf(*entry.image, entry.targetModel);
    entry.monitorId = std::move(texts.id);
    entry.monitorName = std::move(texts.name);
}

// Sets the time to now and the monitor texts from the image; record() calls this only for an entry
// whose time is 0.
void StampHistoryEntry(HistoryEntry& entry) {
    entry.timeUtcMs = NowUtcMs();
    DescribeHistoryImage(entry);
}

// The statements are declared after the database, so they are destroyed before it. The busy
// timeout is set when the connection opens.
struct HistoryStore::Db {
    Db(const std::string& path, int flags) : db(path, flags, kBusyTimeoutMs) {}
    SQLite::Database db;
    std::unique_ptr<SQLite::Statement> insert;
    std::unique_ptr<SQLite::Statement> insertImage;
};

HistoryStore::HistoryStore() = default;
HistoryStore::~HistoryStore() = default;

// Always returns false, so callers can write return fail(...). busy_ is cleared first, so an
// exception that is not from SQLite never counts as busy.
bool HistoryStore::fail(std::string_view what, const std::exception& e) {
    error_ = std::string(what) + ": " + e.what();
    busy_ = false;
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e)) {
        const int code = sqlite->getErrorCode();
        busy_ = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        // db_ is null while open() runs, so this system error is read only for failures on an open
        // history.
        const int systemError = db_ ? sqlite3_system_errno(db_->db.getHandle()) : 0;
        // SQLite says "disk I/O error" for a write that found no room; the user should read
        // what to do about it.
        if (code == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT)
            error_ = std::string(what) + ": the disk is full";
        if (busy_)
            error_ = std::string(what) +
                     ": another program kept the history busy for more "
                     "than " +
                     std::to_string(kBusyTimeoutMs / 1000) + " seconds";
    }
    return false;
}

bool HistoryStore::isOpen() const {
    return db_ != nullptr;
}

namespace {

// Makes the missing folders of path, each for its owner alone: key images are not for every
// account on the machine.
bool MakePrivateFolders(const std::filesystem::path& folder, std::string& error) {
    // Recurses up to the first folder that exists, then makes each missing one downward with mode
    // 0700. Folders that already exist keep their modes.
    std::error_code ec;
    if (folder.empty() || std::filesystem::is_directory(folder, ec)) return true;
    if (!MakePrivateFolders(folder.parent_path(), error)) return false;
    // EEXIST is accepted because another program may make the same folder between the check and
    // mkdir.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool HistoryStore::open(const std::string& path, HistoryAccess access) {
    // Every field is reset first, so a failed open leaves the store closed with only this open's
    // error.
    db_.reset();
    path_ = path;
    error_.clear();
    busy_ = false;
    readOnly_ = false;
    const std::filesystem::path file(path);
    std::error_code ec;
    if (access == HistoryAccess::Read) {
        // Reading makes nothing: a mistyped path is an error, not a new empty history.
        if (!std::filesystem::exists(file, ec)) {
            error_ = "there is no history at " + path;
            return false;
        }
    } else {
        if (file.has_parent_path() && !MakePrivateFolders(file.parent_path(), error_)) return false;
        // The file made for its owner alone; SQLite gives its -wal and -shm the same mode.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    try {
        auto db = std::make_unique<Db>(path, SQLite::OPEN_READWRITE);
        // A history of a newer program is not touched at all, not even its journal mode.
        int version = -1;
        try {
            version = db->db.execAndGet("PRAGMA user_version").getInt();
        } catch (const SQLite::Exception&) {
            // Outside read access a file that cannot be read is an error; with read access the
            // immutable open below is tried instead.
            if (access != HistoryAccess::Read) throw;
        }
        if (version < 0) {
            // A history in a folder this account cannot write to: its write-ahead log cannot
            // be shared, so it is read as it stands on disk.
            db.reset();
            db = std::make_unique<Db>("file:" + path + "?immutable=1",
                                      SQLite::OPEN_READONLY | SQLite::OPEN_URI);
            version = db->db.execAndGet("PRAGMA user_version").getInt();
            readOnly_ = true;
        }
        if (version > kSchemaVersion) {
            error_ = path + " was made by a newer version of the program (schema " +
                     std::to_string(version) + ")";
            return false;
        }
        // Registered before the migrations, which call both functions. corvane_search is marked
        // deterministic and corvane_uid is not.
        db->db.createFunction("corvane_uid", 0, false, nullptr, SqlUid);
        db->db.createFunction("corvane_search", 3, true, nullptr, SqlSearch);
        // A history opened read-only cannot be migrated, so it is accepted only when it is already
        // at the current schema.
        if (readOnly_) {
            if (version < kSchemaVersion) {
                error_ = path +
                         " is of an older version of the program and cannot be brought "
                         "up to date where it is (the folder is read-only)";
                return false;
            }
            db_ = std::move(db);
            return true;
        }
        // The write-ahead log lets the window program and the command-line tool write at once;
        // NORMAL syncs at checkpoints only, which keeps a record to a fraction of a millisecond
        // and loses nothing when a program ends abruptly.
        db->db.exec("PRAGMA journal_mode=WAL");
        db->db.exec("PRAGMA synchronous=NORMAL");
        // IMMEDIATE takes the write lock before the version is read again. Each step and its
        // user_version rise commit together, and a failed step rolls all of them back. Example:
        // from version 1 it runs kMigrations[1] and kMigrations[2] and ends at 3.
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
        // The 19 placeholders are in the order insert() binds them.
        db->insert = std::make_unique<SQLite::Statement>(
            db->db,
            "INSERT INTO operations(time_utc, operation, target_model, target_type, port, "
            "firmware, result_code, result_text, ok, key_file, monitor_id, monitor_name, "
            "search, check_value, check_value_valid, run_number, run_place, uid, agency_sent) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        db->insertImage = std::make_unique<SQLite::Statement>(
            db->db, "INSERT INTO images(id, image) VALUES(?,?)");
        // db_ is set only after every step has succeeded; on an exception the local db is
        // destroyed and the store stays closed.
        db_ = std::move(db);
    } catch (const std::exception& e) {
        return fail("cannot open " + path, e);
    }
    return true;
}

// Opens no transaction of its own; add and addMany wrap it, and a thrown error leaves rollback to
// them.
bool HistoryStore::insert(HistoryEntry& e) {
    SQLite::Statement& s = *db_->insert;
    s.reset();
    // Clearing the bindings matters: 14 and 15 are bound only with an image, so without the clear
    // an entry without an image would inherit the previous entry's check value.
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
    // A uid made here is written back into the entry, and so is the new row id below.
    if (e.uid.empty()) e.uid = NewHistoryUid();
    s.bind(18, e.uid);
    s.bind(19, e.agencySent ? 1 : 0);
    s.exec();
    e.id = db_->db.getLastInsertRowid();
    if (e.image) {
        SQLite::Statement& image = *db_->insertImage;
        image.reset();
        // The image row takes the operation's id, so the delete trigger removes it together with
        // the operation.
        image.bind(1, static_cast<std::int64_t>(e.id));
        image.bind(2, e.image->data(), static_cast<int>(kKeySize));
        image.exec();
    }
    return true;
}

namespace {

// Deleting goes in transactions of this many rows: a record of another program waits for one
// of them at most, never for a whole prune or clear of a long history.
constexpr std::int64_t kDeleteBatch = 2000;
// A record deletes at most this many old rows beyond the retention itself; more (a retention
// just lowered) are for prune(), in short transactions.
constexpr std::int64_t kPruneOnAdd = 16;

}  // namespace

// Returns the highest id that is beyond either limit, or nullopt when no row is beyond. A limit of
// zero or below is ignored.
std::optional<std::int64_t> HistoryStore::retentionCutoffId(const HistoryRetention& retention) {
    // The rows beyond the retention are those with ids up to this one (rows are added in time
    // order, so the oldest rows have the lowest ids).
    std::int64_t cutoff = 0;
    if (retention.days > 0) {
        SQLite::Statement s(db_->db,
                            "SELECT id FROM operations WHERE time_utc < ? ORDER BY time_utc DESC, "
                            "id DESC LIMIT 1");
        // For example, 30 days means rows older than now minus 2,592,000,000 ms.
        s.bind(1, static_cast<std::int64_t>(NowUtcMs() - std::int64_t{retention.days} * 86400000));
        if (s.executeStep()) cutoff = std::max(cutoff, s.getColumn(0).getInt64());
    }
    if (retention.rows > 0) {
        // OFFSET rows skips the newest rows that are kept. Example: with rows = 1000 and ids
        // 1–1500, this gives id 500, so 1000 rows remain.
        SQLite::Statement s(db_->db, "SELECT id FROM operations ORDER BY id DESC LIMIT 1 OFFSET ?");
        s.bind(1, static_cast<std::int64_t>(retention.rows));
        if (s.executeStep()) cutoff = std::max(cutoff, s.getColumn(0).getInt64());
    }
    if (cutoff == 0) return std::nullopt;
    return cutoff;
}

// Deletes the oldest ids up to lastId, at most most of them, and returns how many operations rows
// went; their images go with them through the trigger.
std::int64_t HistoryStore::deleteUpTo(std::int64_t lastId, std::int64_t most) {
    SQLite::Statement s(db_->db,
                        "DELETE FROM operations WHERE id IN (SELECT id FROM operations WHERE id "
                        "<= ? ORDER BY id LIMIT ?)");
    s.bind(1, static_cast<std::int64_t>(lastId));
    s.bind(2, static_cast<std::int64_t>(most));
    return s.exec();
}

// 0 when nothing is beyond the retention; nullopt when the store is closed or a read fails.
std::optional<std::int64_t> HistoryStore::countBeyond(const HistoryRetention& retention) {
    if (!db_) return std::nullopt;
    try {
        const auto cutoff = retentionCutoffId(retention);
        if (!cutoff) return 0;
        SQLite::Statement s(db_->db, "SELECT COUNT(*) FROM operations WHERE id <= ?");
        s.bind(1, static_cast<std::int64_t>(*cutoff));
        if (s.executeStep()) return s.getColumn(0).getInt64();
    } catch (const std::exception& e) {
        fail("cannot read " + path_, e);
    }
    return std::nullopt;
}

// The new row and up to kPruneOnAdd old rows go in one IMMEDIATE transaction, so a record and its
// pruning are stored together or not at all.
bool HistoryStore::add(HistoryEntry& entry) {
    if (!db_) {
        if (error_.empty()) error_ = "the history is not open";
        return false;
    }
    try {
        SQLite::Transaction transaction(db_->db, SQLite::TransactionBehavior::IMMEDIATE);
        insert(entry);
        if (const auto cutoff = retentionCutoffId(retention_)) deleteUpTo(*cutoff, kPruneOnAdd);
        transaction.commit();
    } catch (const std::exception& e) {
        return fail("cannot write to " + path_, e);
    }
    return true;
}

// All entries or none, in one transaction; no pruning is done. On a closed store it returns false
// without setting an error.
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

// Each batch is its own transaction, and lastId is asked again inside it so rows that other
// programs added or removed in between are taken into account.
bool HistoryStore::deleteInBatches(const std::function<std::optional<std::int64_t>()>& lastId,
                                   const char* what, const HistoryProgress& progress) {
    if (!db_) return false;
    try {
        std::int64_t done = 0;
        while (true) {
            SQLite::Transaction transaction(db_->db, SQLite::TransactionBehavior::IMMEDIATE);
            const auto last = lastId();
            const std::int64_t deleted = last ? deleteUpTo(*last, kDeleteBatch) : 0;
            transaction.commit();
            done += deleted;
            // A short batch means nothing is left. Example: with 4500 rows beyond, the batches are
            // 2000, 2000 and 500, and progress is called with 2000 and 4000.
            if (deleted < kDeleteBatch) break;
            // A false from progress stops early. Batches already committed stay deleted, and the
            // result is still true.
            if (progress && !progress(done)) break;
        }
    } catch (const std::exception& e) {
        // what already ends in a space, so the message reads "cannot prune <path>: ...".
        return fail(std::string(what) + path_, e);
    }
    return true;
}

bool HistoryStore::prune(const HistoryProgress& progress) {
    // The cutoff is worked out again for every batch, after the rows the last batch removed.
    return deleteInBatches([this] { return retentionCutoffId(retention_); }, "cannot prune ",
                           progress);
}

bool HistoryStore::clear(const HistoryProgress& progress) {
    return deleteInBatches(
        [this]() -> std::optional<std::int64_t> {
            // The current highest id includes rows that other programs added since the clear
            // began. Ids are never handed out twice, so a cleared history does not reuse them.
            const std::int64_t last =
                db_->db.execAndGet("SELECT COALESCE(MAX(id), 0) FROM operations").getInt64();
            if (last == 0) return std::nullopt;
            return last;
        },
        "cannot clear ", progress);
}

// Returns up to limit rows that match the filter, newest first unless oldestFirst. On an error the
// list is empty and the error is set, so an empty list means no rows only when the error is empty.
std::vector<HistoryEntry> HistoryStore::list(const HistoryFilter& filter, std::size_t limit,
                                             const std::optional<HistoryCursor>& after,
                                             bool withImages, bool oldestFirst,
                                             std::size_t offset) {
    std::vector<HistoryEntry> rows;
    if (!db_) return rows;
    try {
        Where w = BuildWhere(filter, true);
        // Keyset paging on the time index: each page starts past the last row of the previous
        // one, so a page deep in a long history costs what the first does.
        if (after) {
            // The cursor's two values go in front of the filter's values, to match the
            // placeholders put in front in the SQL. Example: " WHERE ok = ?" becomes " WHERE
            // (time_utc, id) < (?, ?) AND ok = ?".
            w.values.insert(w.values.begin(), {after->timeUtcMs, after->id});
            w.sql = std::string(" WHERE (time_utc, id) ") + (oldestFirst ? ">" : "<") + " (?, ?)" +
                    (w.sql.empty() ? "" : " AND" + w.sql.substr(6));
        }
        const char* order = oldestFirst ? " ORDER BY time_utc, id LIMIT ? OFFSET ?"
                                        : " ORDER BY time_utc DESC, id DESC LIMIT ? OFFSET ?";
        std::string sql = std::string("SELECT ") + kColumns + (withImages ? kImageColumn : "") +
                          " FROM operations" + w.sql + order;
        SQLite::Statement s(db_->db, sql);
        int index = 0;
        Bind(s, w, index);
        s.bind(index + 1, static_cast<std::int64_t>(limit));
        s.bind(index + 2, static_cast<std::int64_t>(offset));
        // Capped so that a very large limit does not reserve memory for rows that may never come.
        rows.reserve(std::min<std::size_t>(limit, 1024));
        while (s.executeStep()) rows.push_back(ReadRow(s, withImages));
    } catch (const std::exception& e) {
        fail("cannot read " + path_, e);
        rows.clear();
    }
    return rows;
}

// Walks the rows oldest first, one page at a time, until the callback returns false or a page
// comes back short. It returns false only when a page fails.
bool HistoryStore::forEach(const HistoryFilter& filter, bool withImages,
                           const std::function<bool(const HistoryEntry&)>& row) {
    // Pages of their own: each read is short, and memory stays that of one page.
    constexpr std::size_t kPage = 256;
    std::optional<HistoryCursor> after;
    while (true) {
        // Cleared for every page, so an empty page with an error set tells a failure apart from
        // the end of the rows.
        error_.clear();
        const std::vector<HistoryEntry> page = list(filter, kPage, after, withImages, true);
        if (page.empty() && !error_.empty()) return false;
        for (const HistoryEntry& e : page) {
            if (!row(e)) return true;
        }
        if (page.size() < kPage) return true;
        // The next page starts after the last row of this one.
        after = HistoryCursor{page.back().timeUtcMs, page.back().id};
    }
}

std::optional<std::int64_t> HistoryStore::count(const HistoryFilter& filter) {
    if (!db_) return std::nullopt;
    try {
        // forList is false, so a text filter stays a plain instr() test, which the search index
        // can answer for a count.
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

// An id that does not exist gives nullopt with an error naming it; a found row always comes with
// its image.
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

// Rows not yet sent, lowest id first, with their images, up to limit rows. The error is cleared
// first, so an empty result with no error means nothing is left to send.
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

// All the marks commit together. An id with no row changes nothing and is not an error.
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

std::int64_t HistoryStore::dataVersion() {
    if (!db_) return -1;
    try {
        return db_->db.execAndGet("PRAGMA data_version").getInt64();
    } catch (const std::exception&) {
        return -1;
    }
}

// The new number is one above the highest in either table: with 7 in runs and 9 in operations, the
// next run is 10. Clearing does not delete from runs, so numbers keep rising.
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
        // run_number is the rowid of runs, so the last inserted rowid is the number just handed
        // out.
        return db_->db.getLastInsertRowid();
    } catch (const std::exception& e) {
        fail("cannot read " + path_, e);
    }
    return std::nullopt;
}

// With HOME=/home/tech/, the path /home/tech/keys/a.key becomes ~/keys/a.key. /home/technician/x
// does not match because the next character is not '/', and HOME itself stays unchanged.
std::string HistoryKeyFileText(const std::string& path) {
    const char* home = std::getenv("HOME");
    // A relative or missing HOME leaves the path as it is; a HOME of "/" trims to one character
    // and never matches.
    if (home == nullptr || home[0] != '/') return path;
    std::string prefix(home);
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    if (prefix.size() > 1 && path.size() > prefix.size() &&
        path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/') {
        return "~" + path.substr(prefix.size());
    }
    return path;
}

// XDG_DATA_HOME is used only when it is absolute; otherwise the path is $HOME/.local/share, or
// ./.local/share when HOME is not set.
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

// Local time to the second, year-month-day then hours:minutes:seconds, with no zone.
std::string HistoryLocalTimeText(std::int64_t timeUtcMs) {
    const std::tm t = LocalTm(timeUtcMs);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string HistoryIsoTimeText(std::int64_t timeUtcMs) {
    const std::tm t = LocalTm(timeUtcMs);
    // tm_gmtoff is in seconds east of UTC, so this is minutes: -330 prints as -05:30.
    const long offset = t.tm_gmtoff / 60;
    char text[80];
    // The positive modulo keeps the milliseconds between 0 and 999 for times before 1970 too.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  static_cast<int>(((timeUtcMs % 1000) + 1000) % 1000), offset < 0 ? '-' : '+',
                  std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

namespace {

// The days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int y, int m, int d) {
    // The year is counted from March, so the leap day comes last, and 146097 is the number of days
    // in a 400-year cycle. Check: 1970-01-01 gives era 4, yoe 369, doy 306 and doe 135080; 584388
    // + 135080 − 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - static_cast<int>(era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// m must be 1–12; ParseHistoryTime checks it before calling. A year divisible by 100 but not by
// 400 is not a leap year.
int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// Local midnight of the day that lies days from today.
std::optional<std::int64_t> LocalMidnight(int days) {
    std::tm t = LocalTm(NowUtcMs());
    t.tm_mday += days;
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    if (when == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(when) * 1000;
}

// Reads exactly n digits at text[at].
bool Digits(std::string_view text, std::size_t& at, std::size_t n, int& value) {
    if (at + n > text.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    at += n;
    return true;
}

}  // namespace

// Accepts today, yesterday, or YYYY-MM-DD optionally followed by ' ' or 'T', HH:MM, :SS with a
// fraction, and Z or ±HH[:]MM. With endOfDay, a date alone means the following midnight, which
// fits the filter's exclusive end.
std::optional<std::int64_t> ParseHistoryTime(std::string_view text, bool endOfDay) {
    if (text == "today") return LocalMidnight(endOfDay ? 1 : 0);
    if (text == "yesterday") return LocalMidnight(endOfDay ? 0 : -1);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    std::size_t at = 0;
    if (!Digits(text, at, 4, y) || at >= text.size() || text[at++] != '-' ||
        !Digits(text, at, 2, mo) || at >= text.size() || text[at++] != '-' ||
        !Digits(text, at, 2, d))
        return std::nullopt;
    // The day is checked against the month's real length, so a 30th of February is refused rather
    // than normalised by mktime.
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo)) return std::nullopt;
    const bool dateOnly = at == text.size();
    std::optional<int> offsetMinutes;  // none: local time
    if (!dateOnly) {
        if ((text[at] != ' ' && text[at] != 'T') || !Digits(text, ++at, 2, h) ||
            at >= text.size() || text[at++] != ':' || !Digits(text, at, 2, mi))
            return std::nullopt;
        if (at < text.size() && text[at] == ':') {
            if (!Digits(text, ++at, 2, sec)) return std::nullopt;
            // Fractions of a second, as the exports write them.
            if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
                ++at;
                // Fraction digits weigh 100, 10 and 1, and any after that weigh 0: ".5" gives 500
                // ms and ".1234" gives 123.
                int scale = 100;
                const std::size_t first = at;
                while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                    ms += (text[at++] - '0') * scale;
                    scale /= 10;
                }
                if (at == first) return std::nullopt;
            }
        }
        if (at < text.size() && text[at] == 'Z') {
            offsetMinutes = 0;
            ++at;
        } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            const int sign = text[at++] == '-' ? -1 : 1;
            int oh = 0, om = 0;
            if (!Digits(text, at, 2, oh)) return std::nullopt;
            if (at < text.size() && text[at] == ':') ++at;
            if (!Digits(text, at, 2, om) || oh > 23 || om > 59) return std::nullopt;
            // -02:30 gives -150 minutes. An offset may be written with or without the colon.
            offsetMinutes = sign * (oh * 60 + om);
        }
        // Trailing characters are refused, and so are hours, minutes or seconds out of range.
        // endOfDay has no effect once a time is given.
        if (at != text.size() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
    }
    // With a zone the result is worked out in UTC without the local zone: 12:00+02:00 becomes
    // 10:00 UTC.
    if (offsetMinutes) {
        const std::int64_t seconds = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + sec -
                                     std::int64_t{*offsetMinutes} * 60;
        return seconds * 1000 + ms;
    }
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    // The end of a date alone is the next day's local midnight; mktime carries the 31st + 1 over
    // into the next month.
    tm.tm_mday = d + (dateOnly && endOfDay ? 1 : 0);
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    if (when == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(when) * 1000 + ms;
}

std::string HistoryCsvField(std::string_view text) {
    return CsvField(text);
}

// The 16 columns, or 17 with images, are in HistoryCsvRow's order. One target column holds the
// name made from model and type, and lines end in CRLF.
std::string HistoryCsvHeader(bool withImages) {
    return std::string(
               "id,time,operation,target,port,firmware,result_code,result,ok,key_file,"
               "monitor_id,monitor_name,check_value,run,place,uid") +
           (withImages ? ",image" : "") + "\r\n";
}

std::string HistoryCsvRow(const HistoryEntry& e, bool withImages) {
    char check[8] = "";
    // Printed when an image is loaded or the table holds a check value: 0x1A2B gives "1A2B". It
    // stays empty otherwise; "%04X" and the terminator fit in 8 bytes.
    if (e.image || e.hasImage) std::snprintf(check, sizeof check, "%04X", e.checkValue());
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
    // Run and place stay empty for a row outside a production run.
    row += (e.runNumber > 0 ? std::to_string(e.runNumber) : "") + ',';
    row += (e.runNumber > 0 ? std::to_string(e.runPlace) : "") + ',';
    row += e.uid;
    // The image column is empty whenever the image was not loaded, even if the row has one.
    if (withImages) row += ',' + (e.image ? HexImage(*e.image) : "");
    return row + "\r\n";
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (RFC 3629: no overlong forms, no
// surrogates), 0 when there is none.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
    // at(1) and later bytes are read only after the length check below, which comes first in the
    // condition.
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char b = at(0);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    // C0, C1 and F5–FF fall to the else below and are never a lead byte.
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // The second byte's range excludes overlong forms (after E0 and F0), surrogates (after ED)
        // and code points above U+10FFFF (after F4).
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + n > text.size() || at(1) < low || at(1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if ((at(k) & 0xC0) != 0x80) return 0;
    }
    return n;
}

// A JSON string of a text; what is not UTF-8 becomes U+FFFD (texts from a key may hold any
// byte).
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        // Runs of printable ASCII that need no escape (an image's hex digits, most texts) go
        // out in one piece: a million rows of JSON are mostly such runs.
        std::size_t plain = i;
        while (plain < text.size()) {
            const unsigned char b = static_cast<unsigned char>(text[plain]);
            if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') break;
            ++plain;
        }
        if (plain > i) {
            out.append(text, i, plain - i);
            i = plain;
            continue;
        }
        const char c = text[i];
        const std::size_t n = Utf8SequenceAt(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (n > 1) {
            // Well-formed multibyte characters go out as they are, since JSON allows them without
            // escapes.
            out.append(text, i, n);
            i += n;
            continue;
        }
        // Only a quote, a backslash, a control character or DEL get this far. DEL is copied as it
        // is.
        ++i;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
                    out += code;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Members of an object written as an element of the array: two spaces in, four for members.
struct JsonObjectWriter {
    // Each object starts two spaces in, as an element of the array HistoryJson writes.
    std::string out = "  {";
    bool first = true;
    // An image alone takes 1024 hex characters; the other fields fit in the rest.
    JsonObjectWriter() { out.reserve(1536); }  // a row with its image
    // Writes the separator, the four-space indent and the quoted name, then returns the buffer so
    // the value is added straight after. Names are not escaped; every call here passes a fixed
    // plain name.
    std::string& key(const char* name) {
        out += first ? "\n    \"" : ",\n    \"";
        first = false;
        out += name;
        out += "\": ";
        return out;
    }
    void text(const char* name, std::string_view value) { AppendJsonString(key(name), value); }
    void number(const char* name, std::int64_t value) { key(name) += std::to_string(value); }
    void boolean(const char* name, bool value) { key(name) += value ? "true" : "false"; }
    void null(const char* name) { key(name) += "null"; }
    std::string finish() { return out + "\n  }"; }
};

}  // namespace

// Fields come in a fixed order. With no image loaded, the check value, its validity and the image
// are null; unlike the CSV row, a stored check value is not used here.
std::string HistoryJsonObject(const HistoryEntry& e) {
    // Written directly: a million rows go out in seconds, in the layout of an indented array.
    JsonObjectWriter row;
    row.number("id", e.id);
    row.text("uid", e.uid);
    row.text("time", HistoryIsoTimeText(e.timeUtcMs));
    row.number("timeUtcMs", e.timeUtcMs);
    row.text("operation", HistoryOperationName(e.operation));
    row.number("targetModel", e.targetModel);
    row.number("targetType", e.targetType);
    row.text("target", TargetName(e.targetModel, e.targetType));
    row.text("port", e.port);
    row.text("firmware", e.firmware);
    row.number("resultCode", e.resultCode);
    row.text("result", e.resultText);
    row.boolean("ok", e.ok);
    row.text("keyFile", e.keyFile);
    row.text("monitorId", e.monitorId);
    row.text("monitorName", e.monitorName);
    if (e.image) {
        char check[8];
        std::snprintf(check, sizeof check, "%04X", e.checkValue());
        row.text("checkValue", check);
        row.boolean("checkValueValid", e.checkValueValid());
        row.text("image", HexImage(*e.image));
    } else {
        row.null("checkValue");
        row.null("checkValueValid");
        row.null("image");
    }
    // Run and place are left out, not set to null, for a row outside a production run.
    if (e.runNumber > 0) {
        row.number("run", e.runNumber);
        row.number("place", e.runPlace);
    }
    return row.finish();
}

// Elements are separated by ",\n" with none after the last: two entries give "[\n  {...},\n
// {...}\n]\n". An empty list gives "[]\n".
std::string HistoryJson(const std::vector<HistoryEntry>& entries) {
    if (entries.empty()) return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        out += HistoryJsonObject(entries[i]) + (i + 1 < entries.size() ? ",\n" : "\n");
    return out + "]\n";
}

}  // namespace corvane

namespace corvane {

// A new path takes effect at the next store(), which reopens because the path differs; the
// retention is applied now and again after any reopen.
void HistoryRecorder::configure(const std::string& path, const HistoryRetention& retention) {
    path_ = path;
    retention_ = retention;
    store_.setRetention(retention);
}

// The open store is reused while it is at the configured path. An empty path becomes the default
// and is kept, and an open that fails copies the store's error.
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

// When recording is off it returns true and writes nothing. The key file is shortened to ~, and an
// entry that already has a time keeps it and only gets its monitor texts again.
bool HistoryRecorder::record(HistoryEntry& entry) {
    if (!enabled_) return true;
    entry.keyFile = HistoryKeyFileText(entry.keyFile);
    if (entry.timeUtcMs == 0) {
        StampHistoryEntry(entry);
    } else {
        DescribeHistoryImage(entry);
    }
    HistoryStore* store = this->store();
    // Rows waiting from a busy history are tried before the new one.
    if (store != nullptr) flush();
    if (store == nullptr || !store->add(entry)) {
        if (store != nullptr && store->wasBusy()) {
            // Merely busy: the row is kept and written once the history is free.
            pending_.push_back(entry);
            return true;
        }
        // A store that cannot be opened already set error_ in store().
        if (store != nullptr) error_ = store->lastError();
        failed_ = true;
        return false;
    }
    return true;
}

// Writes the waiting rows oldest first and removes each only after it is stored. A busy history
// stops the loop and keeps the rest; any other failure drops them all and marks the recorder
// failed.
bool HistoryRecorder::flush() {
    if (pending_.empty()) return true;
    HistoryStore* store = this->store();
    if (store == nullptr) return false;
    while (!pending_.empty()) {
        if (!store->add(pending_.front())) {
            if (store->wasBusy()) return false;
            error_ = store->lastError();
            failed_ = true;
            pending_.clear();
            return false;
        }
        pending_.erase(pending_.begin());
    }
    return true;
}

// A last attempt to write the waiting rows; any that still cannot be written go away with the
// object.
HistoryRecorder::~HistoryRecorder() {
    flush();
}

// True only at the first call after a failure, so a caller reports a failed history once.
bool HistoryRecorder::takeFirstFailure() {
    if (!failed_ || told_) return false;
    told_ = true;
    return true;
}

}  // namespace corvane
