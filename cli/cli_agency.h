// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "agency/agency_client.h"
#include "cli/cli_command.h"
#include "history/history_store.h"

namespace corvane::cli {

// The agency options of the key commands.
std::vector<OptionSpec> WithAgencyOptions(std::vector<OptionSpec> options);

// The agency record a key command reports to: --agency, else the settings' agency/connection,
// else the PG* variables when they name a server or a database. A key command never waits
// long on it (a short connect time-out) and never fails because of it: an agency that cannot
// be reached costs one warning line, and the rows wait in the key history for the next push.
class KeyCommandAgency {
  public:
    explicit KeyCommandAgency(CliContext& context);
    ~KeyCommandAgency();
    // Sends the history's unsent rows.
    void push(HistoryRecorder& history);
    // After a read or a verify: when the key's monitor ID has an earlier write (the agency's,
    // else the local history's) and the key differs from it, one warning line. Returns the
    // exit code the command ends with: `code`, or 1 with --fail-on-drift when it drifted.
    int checkDrift(HistoryRecorder& history, const HistoryEntry& read, int code);

  private:
    void warn(const std::string& error);
    CliContext& context_;
    std::unique_ptr<AgencyClient> client_;
    bool warned_ = false;
};

}  // namespace corvane::cli
