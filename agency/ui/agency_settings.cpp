// SPDX-License-Identifier: GPL-3.0-or-later
#include "agency/ui/agency_settings.h"

#include <QSettings>

#include "agency/agency_client.h"
#include "app/ui/settings.h"

namespace corvane {

// Both values are trimmed, so a station of only spaces counts as blank and is replaced by
// DefaultAgencyStation(), while a blank connection stays "" to mean no agency record.
AgencySettings ReadAgencySettings() {
    const auto settings = OpenSettings();
    AgencySettings result;
    result.connection =
        settings->value(QStringLiteral("agency/connection")).toString().trimmed().toStdString();
    result.station =
        settings->value(QStringLiteral("agency/station")).toString().trimmed().toStdString();
    if (result.station.empty()) result.station = DefaultAgencyStation();
    return result;
}

std::string AgencyConnectionProblem(const std::string& connection) {
    // The prepared text is used only to learn whether libpq can parse it and whether it carries a
    // password; an error from the parse is checked first.
    const AgencyConnectionText prepared = PrepareAgencyConnection(connection, 0);
    if (!prepared.error.empty()) return "the agency connection text: " + prepared.error;
    if (prepared.hasPassword) {
        return "the agency connection text holds a password; keep passwords in ~/.pgpass "
               "(or the file PGPASSFILE names), never in the connection text";
    }
    return {};
}

std::string WriteAgencySettings(const AgencySettings& values) {
    // A refused connection writes nothing, so the station is not kept either and the stored pair
    // never goes out of step.
    const std::string problem = AgencyConnectionProblem(values.connection);
    if (!problem.empty()) return problem;
    const auto settings = OpenSettings();
    settings->setValue(QStringLiteral("agency/connection"),
                       QString::fromStdString(values.connection));
    settings->setValue(QStringLiteral("agency/station"), QString::fromStdString(values.station));
    // sync() writes the values out now rather than when the settings object goes away.
    settings->sync();
    return {};
}

}  // namespace corvane
