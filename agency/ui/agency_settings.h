// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace corvane {

// The agency record's settings, shared by the window program and the command-line tool:
//   [agency]
//   connection=host=db.example.org dbname=keys user=jo sslmode=verify-full
//   station=NAME     (empty: the host name)
// A password is never kept here: libpq finds it in ~/.pgpass (or PGPASSFILE) or asks for it.
struct AgencySettings {
    std::string connection;  // "" when no agency record is set up
    std::string station;     // never empty
};
AgencySettings ReadAgencySettings();
// Keeps the connection and the station; refuses (and returns why) a connection text that holds
// a password or that libpq cannot read.
std::string WriteAgencySettings(const AgencySettings& settings);
// Why a connection text cannot be used, "" when it can: libpq cannot read it, or it holds a
// password.
std::string AgencyConnectionProblem(const std::string& connection);

}  // namespace corvane
