#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyimage/key_image.h"

namespace corvane {

// The history of key operations: one row per read, write, verify, production write and
// compare, kept in an SQLite database that the window program and the command-line tool share
// (write-ahead log, so both can write at once). Nothing here throws: every failure comes back
// as false or an empty result with lastError() saying why, because a history that cannot be
// written must never stop the key operation it records.

enum class HistoryOperation { Read, Write, Verify, ProductionWrite, Compare };

// "read", "write", "verify", "production write", "compare": the names stored and shown.
std::string_view HistoryOperationName(HistoryOperation operation);
// The operation of a stored or typed name ("production-write" is taken as well).
std::optional<HistoryOperation> HistoryOperationFromName(std::string_view name);
inline constexpr HistoryOperation kHistoryOperations[] = {
    HistoryOperation::Read, HistoryOperation::Write, HistoryOperation::Verify,
    HistoryOperation::ProductionWrite, HistoryOperation::Compare};

struct HistoryEntry {
    std::int64_t id = 0;         // given by the store
    std::int64_t timeUtcMs = 0;  // milliseconds since 1970-01-01 UTC
    HistoryOperation operation = HistoryOperation::Read;
    int targetModel = 0;  // 0 when the operation named no target
    int targetType = 0;
    std::string port;             // the device path, or "port N" when no path is known
    std::string firmware;         // the programming tool's firmware, "" on the reader path
    std::int32_t resultCode = 0;  // the transfer's result code
    std::string resultText;       // the message the user read
    bool ok = false;      // read with a valid check value, write done, verify same, compare read
    std::string keyFile;  // the key file under edit (or named on the command line), "" if none
    // The 512 bytes the operation sent or read; none when a read failed before the image was
    // complete (its blocks would mix the key with whatever the scratch image held).
    std::optional<KeyImage> image;
    // From the unit data of the image (monitor ID and user ID; Rpn: ID number and name).
    std::string monitorId;
    std::string monitorName;
    // Production mode: the run and the key's place in it (from 1); 0 outside production.
    std::int64_t runNumber = 0;
    int runPlace = 0;
    // The row's id beyond this history (a random UUID, given by the store when empty) and
    // whether the row has gone to the agency's record.
    std::string uid;
    bool agencySent = false;

    // The image's stored check value (offsets 510 and 511) and whether it is right.
    std::uint16_t checkValue() const;
    bool checkValueValid() const;
};

// What a read gives the history: the image when the transfer completed (also when its check
// value is wrong), none when it failed part-way.
inline std::optional<KeyImage> HistoryReadImage(std::int32_t result, const KeyImage& image) {
    if (result != 0) return std::nullopt;
    return image;
}

// Fills the time (now), the monitor texts from the image, decoded in the family of the
// target, else of the image's format version.
void StampHistoryEntry(HistoryEntry& entry);
// The same with a given time.
void DescribeHistoryImage(HistoryEntry& entry);

struct HistoryFilter {
    std::optional<std::int64_t> sinceUtcMs;  // inclusive
    std::optional<std::int64_t> untilUtcMs;  // exclusive
    std::optional<HistoryOperation> operation;
    std::optional<bool> ok;
    std::optional<int> targetModel;
    std::string text;  // in the key file name, monitor ID or monitor name, any case
    std::optional<std::int64_t> runNumber;
    // A hint for list(): the text is in few rows (a count said so), so they are looked up
    // through the search index rather than by walking the rows newest first.
    bool fewMatches = false;
};

// Where a listing goes on from: the last row shown (rows come newest first).
struct HistoryCursor {
    std::int64_t timeUtcMs = 0;
    std::int64_t id = 0;
};

// How much history is kept; 0 keeps everything.
struct HistoryRetention {
    int days = 0;
    std::int64_t rows = 0;
};

class HistoryStore {
  public:
    static constexpr int kSchemaVersion = 3;

    HistoryStore();
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens (creating the folder and the file when needed) and brings the schema up to date.
    bool open(const std::string& path);
    bool isOpen() const;
    const std::string& path() const { return path_; }
    const std::string& lastError() const { return error_; }

    // Adds the entry in one transaction with the prepared insert; sets entry.id. Rows beyond
    // the retention go in the same transaction.
    bool add(HistoryEntry& entry);
    void setRetention(const HistoryRetention& retention) { retention_ = retention; }
    // Applies the retention now.
    bool prune();
    bool clear();

    // Newest first, at most limit rows after the cursor. Without images unless asked: a list
    // does not need 512 bytes a row.
    std::vector<HistoryEntry> list(const HistoryFilter& filter, std::size_t limit,
                                   const std::optional<HistoryCursor>& after = std::nullopt,
                                   bool withImages = false);
    std::optional<std::int64_t> count(const HistoryFilter& filter);
    std::optional<HistoryEntry> find(std::int64_t id);
    // The rows not yet sent to the agency's record, oldest first, with their images; empty
    // with lastError() set when the history cannot be read.
    std::vector<HistoryEntry> unsent(std::size_t limit);
    // Marks rows as sent to the agency's record, in one transaction.
    bool markSent(const std::vector<std::int64_t>& ids);
    // Begins a production run: a number no run has had in this history, kept from then on.
    std::optional<std::int64_t> nextRunNumber();

    // Adds many entries in one transaction (for generating test and benchmark histories).
    bool addMany(std::vector<HistoryEntry>& entries);

  private:
    struct Db;
    bool fail(std::string_view what, const std::exception& e);
    bool insert(HistoryEntry& entry);
    bool pruneInTransaction();

    std::unique_ptr<Db> db_;
    std::string path_;
    std::string error_;
    HistoryRetention retention_;
};

// A key file's path as the history keeps it: the home folder written "~", so the history
// holds no user name ("/home/jo/keys/a.key" -> "~/keys/a.key").
std::string HistoryKeyFileText(const std::string& path);

// $XDG_DATA_HOME/corvane/history.sqlite, with ~/.local/share when XDG_DATA_HOME is not set.
std::string DefaultHistoryPath();

// Time texts: local "YYYY-MM-DD HH:MM:SS" for lists, ISO 8601 with the local offset for
// exports ("2026-12-13T10:15:00+01:00").
std::string HistoryLocalTimeText(std::int64_t timeUtcMs);
std::string HistoryIsoTimeText(std::int64_t timeUtcMs);
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]" (also with "T") in local time; nullopt when it does
// not parse. endOfDay: a date alone means the end of that day (for --until).
std::optional<std::int64_t> ParseHistoryTime(std::string_view text, bool endOfDay);

// What a search compares: the text in Unicode simple case folding for Latin, Greek and
// Cyrillic letters ("CAFÉ" and "café" both "café"). Bytes that are not UTF-8 stay as they are.
std::string HistorySearchText(std::string_view text);
// A new random UUID (version 4) in its lower-case text form.
std::string NewHistoryUid();

// Exports of rows: CSV (RFC 4180, CRLF rows, a header line) and JSON (an array of objects,
// the image as 1024 hexadecimal capitals).
std::string HistoryCsvHeader();
std::string HistoryCsvRow(const HistoryEntry& entry);
std::string HistoryJson(const std::vector<HistoryEntry>& entries);

}  // namespace corvane

namespace corvane {

// What a program keeps of its history for a run: the store, opened when first needed (and
// tried again at each record while it cannot be opened), and whether the user has been told
// of a failure yet.
class HistoryRecorder {
  public:
    void configure(const std::string& path, const HistoryRetention& retention);
    // Off for the run (corvane-cli --no-history): record() does nothing and succeeds.
    void disable() { enabled_ = false; }
    bool enabled() const { return enabled_; }

    // Stamps the time and the monitor texts and adds the entry. False when the history could
    // not be written; lastError() says why.
    bool record(HistoryEntry& entry);
    // The first failure of the run returns true once: the user is told once, not per key.
    bool takeFirstFailure();
    const std::string& lastError() const { return error_; }
    // The store, opened; nullptr (and lastError set) when it cannot be opened.
    HistoryStore* store();
    const std::string& path() const { return path_; }

  private:
    HistoryStore store_;
    std::string path_;
    HistoryRetention retention_;
    std::string error_;
    bool enabled_ = true;
    bool failed_ = false;
    bool told_ = false;
};

}  // namespace corvane
