// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings.h"

#include <QSettings>

#include <limits>

namespace corvane {

// Each call makes a new QSettings object, and every function below opens its own and lets it go
// when done.
std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Corvane"), QStringLiteral("Corvane"));
}

namespace {
QString Key(const QString& section, const QString& name) {
    return section + QLatin1Char('/') + name;
}
}  // namespace

QString ReadSetting(const QString& section, const QString& name, const QString& fallback) {
    // The fallback comes back only when the key is absent. A stored empty text is returned as
    // empty.
    return OpenSettings()->value(Key(section, name), fallback).toString();
}

void WriteSetting(const QString& section, const QString& name, const QString& value) {
    auto settings = OpenSettings();
    settings->setValue(Key(section, name), value);
    // sync() flushes the value to the file now rather than when the object is destroyed.
    settings->sync();
}

bool HasSetting(const QString& section, const QString& name) {
    return OpenSettings()->contains(Key(section, name));
}

std::optional<int> ReadNumberSetting(const QString& section, const QString& name) {
    return NumberSettingValue(ReadSetting(section, name));
}

std::optional<int> NumberSettingValue(const QString& stored) {
    // Blanks around the digits are accepted: " 12 " gives 12. Base 10 is fixed, so "0x10" is
    // rejected rather than read as 16.
    const QString text = stored.trimmed();
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Kept to -32768..32767: "40000" parses as an int but counts as absent, as does "12a".
    if (!ok || value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace corvane
