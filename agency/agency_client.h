// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_store.h"

namespace corvane {

// The agency record: the key histories of every laptop in one PostgreSQL database. The
// laptops add rows (each with the global id it got in the local history, so a row sent twice
// is kept once); the server stamps when it arrived and which database user sent it, and
// refuses any change or deletion (a trigger, and grants that give the technicians' role only
// SELECT and INSERT). Nothing here throws: failures come back as false or empty results with
// lastError() saying why in one line a technician can act on.

// Why the last call failed, for the callers that answer differently (a sender keeps its rows
// for later whatever the reason; a dialog names the setting to change).
enum class AgencyFailure {
    None,
    Unreachable,  // no server answered (down, wrong address, time-out)
    Password,     // the password was refused or none was given
    Tls,          // the TLS the connection asked for was refused or could not be verified
    NoSchema,     // the database holds no agency record: `corvane-cli agency init`
    NewerSchema,  // a newer program made the agency record
    NotAllowed,   // the server's roles refuse what was asked
    Other,
};

// A row as the agency keeps it: the local history's row, its global id, and what the server
// and the laptop add.
struct AgencyRecord {
    std::string uid;                 // the global id (UUID text)
    std::string station;             // the laptop's station name
    std::string databaseUser;        // stamped by the server
    std::int64_t receivedUtcMs = 0;  // stamped by the server
    int checkValue = -1;             // the image's stored check value, -1 without an image
    HistoryEntry entry;              // entry.id is the row's number on its laptop
};

// One monitor ID in the agency's view: its last key written and its last read.
struct AgencyMonitor {
    std::string monitorId;
    std::string monitorName;
    std::optional<AgencyRecord> lastWrite;  // without the image
    std::optional<AgencyRecord> lastRead;   // a read or verify that brought an image
    // Whether the last read's image is the last write's (none when either is missing).
    std::optional<bool> lastReadMatches;
    std::int64_t lastActivityUtcMs = 0;
};

struct AgencyMonitorFilter {
    std::string text;                        // in the monitor ID or name, any case
    std::optional<std::int64_t> sinceUtcMs;  // last activity from (inclusive)
    std::optional<std::int64_t> untilUtcMs;  // last activity before (exclusive)
    bool differsOnly = false;                // only monitors whose last read is not the last write
};

// What a connection string becomes before libpq sees it: the same parameters, a connect
// time-out added when it names none, and whether it holds a password (which the settings
// refuse to keep). `error` is set when libpq cannot parse it.
struct AgencyConnectionText {
    std::string conninfo;
    bool hasPassword = false;
    std::string error;
};
AgencyConnectionText PrepareAgencyConnection(const std::string& connection,
                                             int connectTimeoutSeconds);

class AgencyClient {
  public:
    // The schema this program makes and reads.
    static constexpr int kSchemaVersion = 1;

    // connection: a libpq connection string or URI ("" takes everything from the PG*
    // variables). station: the name the laptop's rows carry.
    AgencyClient(std::string connection, std::string station, int connectTimeoutSeconds = 5);
    ~AgencyClient();
    AgencyClient(const AgencyClient&) = delete;
    AgencyClient& operator=(const AgencyClient&) = delete;

    // Connects (when not connected) and checks the schema's version.
    bool connect();
    bool connected() const;
    void disconnect();
    const std::string& lastError() const { return error_; }
    AgencyFailure lastFailure() const { return failure_; }
    const std::string& station() const { return station_; }
    // The server process of the connection (for tests that end it).
    int backendPid() const;

    // Creates the schema and the roles, or brings an older schema up to date; a second run
    // changes nothing. Needs a user that may create tables and roles.
    bool init();
    // The version the database holds, 0 when it holds no agency record.
    std::optional<int> schemaVersion();

    // Adds the rows in one transaction; rows whose global id is there already are left as
    // they are. Returns how many were new.
    std::optional<std::size_t> add(const std::vector<AgencyRecord>& rows);

    // The agency's view: one row per monitor ID, the most recently active first.
    std::vector<AgencyMonitor> monitors(const AgencyMonitorFilter& filter, std::size_t limit,
                                        std::size_t offset = 0);
    // Every operation on one monitor ID from every laptop, newest first, without images.
    std::vector<AgencyRecord> timeline(const std::string& monitorId, std::size_t limit);
    // One row with its image.
    std::optional<AgencyRecord> find(const std::string& uid);
    // The last successful write of the monitor ID, with its image.
    std::optional<AgencyRecord> lastWrite(const std::string& monitorId);
    // How many rows the record holds.
    std::optional<std::int64_t> count();

  private:
    struct Impl;
    // Connects without looking at the schema.
    bool open();
    bool fail(AgencyFailure failure, std::string message);
    bool failWith(const std::exception& e);

    std::unique_ptr<Impl> impl_;
    std::string connection_;
    std::string station_;
    int connectTimeoutSeconds_;
    std::string error_;
    AgencyFailure failure_ = AgencyFailure::None;
};

// The station name a laptop's rows carry when the settings name none: the host name.
std::string DefaultAgencyStation();

}  // namespace corvane
