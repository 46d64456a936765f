// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QSettings>

namespace corvane {

// The per-user settings store: an INI file "Corvane/Corvane.ini" in the user's configuration
// folder, values addressed as "section/value" and always stored as text. The one way to it for
// the window program and the command-line tool alike (it needs QtCore only and is part of the
// link library), so both always read the same file.
std::unique_ptr<QSettings> OpenSettings();

QString ReadSetting(const QString& section, const QString& name, const QString& fallback = {});
void WriteSetting(const QString& section, const QString& name, const QString& value);
bool HasSetting(const QString& section, const QString& name);

// A value holding a 16-bit decimal number; anything else (absent, empty, letters, out of
// range) counts as absent.
std::optional<int> ReadNumberSetting(const QString& section, const QString& name);
// The number a stored value holds under the rule above.
std::optional<int> NumberSettingValue(const QString& stored);

}  // namespace corvane
