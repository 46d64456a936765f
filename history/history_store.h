// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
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
    // Read from the store: the row holds an image (also when the list left it out), and the
    // image's check value then.
    bool hasImage = false;
    std::uint16_t storedCheckValue = 0;

    // The image's stored check value (offsets 510 and 511; without the image, the one the
    // store kept) and whether it is right.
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
    std::optional<std::int64_t> sinceUtcMs;    // inclusive
    std::optional<std::int64_t> untilUtcMs;    // exclusive
    std::vector<HistoryOperation> operations;  // any of these; empty: every operation
    std::optional<std::string> monitorId;      // exactly this monitor ID
    std::optional<bool> ok;
    std::optional<int> targetModel;
    std::string text;  // in the key file name, monitor ID or monitor name, any case
    std::optional<std::int64_t> runNumber;
    // A hint for list(): the text is in few rows (a count said so), so they are looked up
    // through the search index rather than by walking the rows newest first.
    bool fewMatches = false;
};

// Where a listing goes on from: the last row shown.
struct HistoryCursor {
    std::int64_t timeUtcMs = 0;
    std::int64_t id = 0;
};

// How much history is kept; 0 keeps everything.
struct HistoryRetention {
    int days = 0;
    std::int64_t rows = 0;
};

enum class HistoryAccess { Write, Read };
using HistoryProgress = std::function<bool(std::int64_t done)>;

class HistoryStore {
  public:
    static constexpr int kSchemaVersion = 3;

    HistoryStore();
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens and brings the schema up to date. To write, the folder and the file are made when
    // needed (for their owner alone); to read, a missing file is an error and nothing is made,
    // and a history in a read-only folder is read as it stands.
    bool open(const std::string& path, HistoryAccess access = HistoryAccess::Write);
    // Opened only for reading (a read-only folder).
    bool isReadOnly() const { return readOnly_; }
    // The last failure was another program keeping the history busy past the busy time-out.
    bool wasBusy() const { return busy_; }
    bool isOpen() const;
    const std::string& path() const { return path_; }
    const std::string& lastError() const { return error_; }

    // Adds the entry in one transaction with the prepared insert; sets entry.id (and uid when
    // empty). The oldest rows beyond the retention go in the same transaction, a few at most.
    bool add(HistoryEntry& entry);
    void setRetention(const HistoryRetention& retention) { retention_ = retention; }
    const HistoryRetention& retention() const { return retention_; }
    // How many rows a retention would delete now.
    std::optional<std::int64_t> countBeyond(const HistoryRetention& retention);
    // Apply the retention now, or delete every row: in short transactions, so other programs
    // record in between. progress(rows deleted so far) returns false to stop.
    bool prune(const HistoryProgress& progress = {});
    bool clear(const HistoryProgress& progress = {});

    // Newest first (or oldest first), at most limit rows past the cursor, skipping offset rows
    // first. Without images unless asked: a list does not need 512 bytes a row. An offset walks
    // the time index entry by entry: for a jump far into the history, where no cursor is near.
    std::vector<HistoryEntry> list(const HistoryFilter& filter, std::size_t limit,
                                   const std::optional<HistoryCursor>& after = std::nullopt,
                                   bool withImages = false, bool oldestFirst = false,
                                   std::size_t offset = 0);
    // Every row the filter finds, oldest first, handed over as it is read; row() returns false
    // to stop. False when the history could not be read (lastError() says why).
    bool forEach(const HistoryFilter& filter, bool withImages,
                 const std::function<bool(const HistoryEntry&)>& row);
    std::optional<std::int64_t> count(const HistoryFilter& filter);
    std::optional<HistoryEntry> find(std::int64_t id);
    // The rows not yet sent to the agency's record, oldest first, with their images; empty
    // with lastError() set when the history cannot be read.
    std::vector<HistoryEntry> unsent(std::size_t limit);
    // Marks rows as sent to the agency's record, in one transaction.
    bool markSent(const std::vector<std::int64_t>& ids);
    // A number that changes whenever another connection (another program) has committed a
    // change; -1 when it cannot be read.
    std::int64_t dataVersion();
    // Begins a production run: a number no run has had in this history, kept from then on.
    std::optional<std::int64_t> nextRunNumber();

    // Adds many entries in one transaction (for generating test and benchmark histories).
    bool addMany(std::vector<HistoryEntry>& entries);

  private:
    struct Db;
    bool fail(std::string_view what, const std::exception& e);
    bool insert(HistoryEntry& entry);
    std::optional<std::int64_t> retentionCutoffId(const HistoryRetention& retention);
    std::int64_t deleteUpTo(std::int64_t lastId, std::int64_t most);
    bool deleteInBatches(const std::function<std::optional<std::int64_t>()>& lastId,
                         const char* what, const HistoryProgress& progress);

    std::unique_ptr<Db> db_;
    std::string path_;
    std::string error_;
    HistoryRetention retention_;
    bool readOnly_ = false;
    bool busy_ = false;
};

// A key file's path as the history keeps it: the home folder written "~", so the history
// holds no user name ("/home/jo/keys/a.key" -> "~/keys/a.key").
std::string HistoryKeyFileText(const std::string& path);

// $XDG_DATA_HOME/corvane/history.sqlite, with ~/.local/share when XDG_DATA_HOME is not set.
std::string DefaultHistoryPath();

// Time texts: local "YYYY-MM-DD HH:MM:SS" for lists, ISO 8601 with the local offset for
// exports ("2026-12-13T10:15:00.000+01:00").
std::string HistoryLocalTimeText(std::int64_t timeUtcMs);
std::string HistoryIsoTimeText(std::int64_t timeUtcMs);
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS[.fff]]" (also with "T") in local time, or with "Z" or
// an offset ("+01:00", "-0500") as the exports write it; "today" and "yesterday". nullopt when
// it does not parse or names no real date (2026-02-31). endOfDay: a day alone means the end of
// that day (for --until).
std::optional<std::int64_t> ParseHistoryTime(std::string_view text, bool endOfDay);

// What a search compares: the text in Unicode simple case folding for Latin, Greek and
// Cyrillic letters ("CAFÉ" and "café" both "café"). Bytes that are not UTF-8 stay as they are.
std::string HistorySearchText(std::string_view text);
// A new random UUID (version 4) in its lower-case text form.
std::string NewHistoryUid();

// Exports of rows: CSV (RFC 4180, CRLF rows, a header line; a text a spreadsheet would take
// for a formula goes out with an apostrophe in front; the image column only when asked) and
// JSON (an array of objects, the image as 1024 hexadecimal capitals). HistoryJsonObject is one
// element of the array as HistoryJson writes it, for writing rows as they are read.
std::string HistoryCsvHeader(bool withImages = false);
std::string HistoryCsvRow(const HistoryEntry& entry, bool withImages = false);
// One CSV field (RFC 4180), a text a spreadsheet would take as a formula kept as text: the CSV
// of every listing of key operations writes its fields through this.
std::string HistoryCsvField(std::string_view text);
std::string HistoryJsonObject(const HistoryEntry& entry);
std::string HistoryJson(const std::vector<HistoryEntry>& entries);

}  // namespace corvane

namespace corvane {

// What a program keeps of its history for a run: the store, opened when first needed (and
// tried again at each record while it cannot be opened), and whether the user has been told
// of a failure yet.
class HistoryRecorder {
  public:
    HistoryRecorder() = default;
    // Writes what is still pending, waiting for a busy history once more.
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;
    void configure(const std::string& path, const HistoryRetention& retention);
    // Off for the run (corvane-cli --no-history): record() does nothing and succeeds.
    void disable() { enabled_ = false; }
    bool enabled() const { return enabled_; }

    // Stamps the time and the monitor texts and adds the entry. False when the history could
    // not be written; lastError() says why. A history that stays busy past the busy time-out
    // does not lose the entry: it is kept and written at the next record or flush.
    bool record(HistoryEntry& entry);
    // Writes the entries kept while the history was busy; false while some remain.
    bool flush();
    std::size_t pending() const { return pending_.size(); }
    // The first failure of the run returns true once: the user is told once, not per key.
    bool takeFirstFailure();
    const std::string& lastError() const { return error_; }
    // The store, opened; nullptr (and lastError set) when it cannot be opened.
    HistoryStore* store();
    const std::string& path() const { return path_; }

  private:
    HistoryStore store_;
    std::vector<HistoryEntry> pending_;
    std::string path_;
    HistoryRetention retention_;
    std::string error_;
    bool enabled_ = true;
    bool failed_ = false;
    bool told_ = false;
};

}  // namespace corvane
