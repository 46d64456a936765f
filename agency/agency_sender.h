// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "agency/agency_client.h"
#include "history/history_store.h"

namespace corvane {

// What a push did: rows the server took (new there or already there from an earlier push
// that was not marked), rows new at the server, and why it stopped short when it did.
struct AgencyPushResult {
    std::size_t sent = 0;
    std::size_t added = 0;
    bool complete = false;  // no unsent row is left
    AgencyFailure failure = AgencyFailure::None;
    std::string error;
};

// Sends the local history's unsent rows, oldest first, in batches of batchSize. A batch is
// marked sent in the local history only once the server has committed it, so a push that is
// cut off anywhere resumes where it stopped, and a batch the server has while the mark was
// lost is sent again and kept once (by global id). afterBatch runs between the server's commit
// and the local mark (tests end the connection there).
AgencyPushResult PushUnsentHistory(HistoryStore& store, AgencyClient& client,
                                   std::size_t batchSize = 500,
                                   const std::function<void()>& afterBatch = {});

// A key read from a cabinet that is not the key last written for its monitor ID.
struct KeyDrift {
    std::string monitorId;
    std::int64_t writtenUtcMs = 0;
    std::string station;       // "" when the write is this laptop's own (local history)
    std::string databaseUser;  // "" likewise
    bool fromAgency = false;
    std::size_t differences = 0;  // lines of the key differences report
    KeyImage written{};
    std::string uid;  // the write's global id, "" when it is a local row without one
};

// Compares a read's image with the last write of its monitor ID: the agency's when a client is
// given and answers, else the local history's. None when the monitor ID is empty, when no
// write is known, or when the key is the one written. `agencyError` is set when the agency was
// asked and could not answer (the local history answered instead).
std::optional<KeyDrift> FindKeyDrift(const HistoryEntry& read, AgencyClient* client,
                                     HistoryStore* local, std::string* agencyError = nullptr);

// The CLI's warning line (without "corvane-cli: "): "the key of monitor ... is not the key
// written ...".
std::string KeyDriftText(const KeyDrift& drift);

}  // namespace corvane
