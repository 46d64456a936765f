// SPDX-License-Identifier: GPL-3.0-or-later
#include "agency/agency_sender.h"

#include <vector>

#include "app/targets.h"
#include "reports/key_diff.h"

namespace corvane {

// Repeats: take up to batchSize unsent rows from the local history, add them to the agency in one
// transaction, run afterBatch, then mark them sent locally. Rows are marked only after the server
// has committed them, so any failure leaves them unsent for the next push. The result sums what
// was sent and what was new on the server.
AgencyPushResult PushUnsentHistory(HistoryStore& store, AgencyClient& client, std::size_t batchSize,
                                   const std::function<void()>& afterBatch) {
    AgencyPushResult result;
    while (true) {
        std::vector<HistoryEntry> rows = store.unsent(batchSize);
        if (rows.empty()) {
            // An empty list together with a store error is a read failure, not the end of the
            // work.
            if (!store.lastError().empty()) {
                result.failure = AgencyFailure::Other;
                result.error = "the key history: " + store.lastError();
                return result;
            }
            result.complete = true;
            return result;
        }
        std::vector<AgencyRecord> records;
        std::vector<std::int64_t> ids;
        records.reserve(rows.size());
        ids.reserve(rows.size());
        for (HistoryEntry& e : rows) {
            ids.push_back(e.id);
            AgencyRecord r;
            // uid is copied before the entry is moved into the record.
            r.uid = e.uid;
            r.entry = std::move(e);
            records.push_back(std::move(r));
        }
        const std::optional<std::size_t> added = client.add(records);
        if (!added) {
            result.failure = client.lastFailure();
            result.error = client.lastError();
            return result;
        }
        // Runs after the server has the batch and before it is marked sent.
        if (afterBatch) afterBatch();
        if (!store.markSent(ids)) {
            // The server has the rows; the next push sends them again and they are kept once.
            result.failure = AgencyFailure::Other;
            result.error = "the key history: " + store.lastError();
            return result;
        }
        result.sent += ids.size();
        result.added += *added;
        // A short batch means the history is drained, which saves one more query. With batches of
        // 100 and 250 unsent rows, the sizes are 100, 100 and 50, and the third stops the loop.
        // With exactly 200, a third call returns empty and ends the loop above.
        if (rows.size() < batchSize) {
            result.complete = true;
            return result;
        }
    }
}

namespace {

// The local history's last successful write of the monitor ID, with its image.
std::optional<HistoryEntry> LocalLastWrite(HistoryStore& store, const std::string& monitorId) {
    // Asks the store for one successful write or production write of the monitor. A row without an
    // image counts as no write.
    HistoryFilter filter;
    filter.operations = {HistoryOperation::Write, HistoryOperation::ProductionWrite};
    filter.ok = true;
    filter.monitorId = monitorId;
    std::vector<HistoryEntry> rows = store.list(filter, 1, std::nullopt, true);
    if (rows.empty() || !rows.front().image) return std::nullopt;
    return std::move(rows.front());
}

// Takes the family from the target model. When that is None and an image is present, it reads the
// family from the image's format version byte.
Family FamilyOfEntry(const HistoryEntry& entry) {
    const Family family = FamilyOf(entry.targetModel);
    if (family != Family::None || !entry.image) return family;
    return FamilyOfFormatVersion((*entry.image)[kOffsetFormatVersion]);
}

}  // namespace

// Compares a read image with the last write known for its monitor. The agency's answer wins. Local
// history is consulted only when there is no client or the agency failed; an agency that answers
// with no write ends the search. Returns nullopt when the images match or no write is known.
std::optional<KeyDrift> FindKeyDrift(const HistoryEntry& read, AgencyClient* client,
                                     HistoryStore* local, std::string* agencyError) {
    if (!read.image || read.monitorId.empty()) return std::nullopt;
    KeyDrift drift;
    drift.monitorId = read.monitorId;
    bool known = false;
    if (client != nullptr) {
        const std::optional<AgencyRecord> written = client->lastWrite(read.monitorId);
        if (written && written->entry.image) {
            known = true;
            drift.fromAgency = true;
            drift.writtenUtcMs = written->entry.timeUtcMs;
            drift.station = written->station;
            drift.databaseUser = written->databaseUser;
            drift.written = *written->entry.image;
            drift.uid = written->uid;
        } else if (!written && client->lastFailure() != AgencyFailure::None) {
            if (agencyError != nullptr) *agencyError = client->lastError();
        } else {
            // The agency answered and knows no write of this monitor.
            return std::nullopt;
        }
    }
    if (!known && local != nullptr) {
        const std::optional<HistoryEntry> written = LocalLastWrite(*local, read.monitorId);
        if (written) {
            known = true;
            drift.writtenUtcMs = written->timeUtcMs;
            drift.written = *written->image;
            drift.uid = written->uid;
        }
    }
    // Equal images are no drift, whichever source gave the write.
    if (!known || drift.written == *read.image) return std::nullopt;
    drift.differences = KeyDifferences(drift.written, *read.image, FamilyOfEntry(read)).size();
    return drift;
}

std::string KeyDriftText(const KeyDrift& drift) {
    std::string by;
    if (drift.fromAgency) {
        by = " by " + drift.databaseUser + " on " + drift.station;
    } else {
        by = " on this laptop";
    }
    // Singular only for exactly 1: "1 difference", "3 differences".
    const std::string count = std::to_string(drift.differences) +
                              (drift.differences == 1 ? " difference" : " differences");
    return "the key of monitor '" + drift.monitorId + "' is not the key last written for it (" +
           HistoryLocalTimeText(drift.writtenUtcMs) + by + "): " + count;
}

}  // namespace corvane
