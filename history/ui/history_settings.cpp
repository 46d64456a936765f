// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ui/history_settings.h"

#include <QSettings>

#include "app/ui/settings.h"

namespace corvane {

namespace {

// A count from 0 up; anything that is not one keeps everything.
long long Count(const QSettings& settings, const QString& key) {
    bool ok = false;
    const long long n = settings.value(key).toString().trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

}  // namespace

HistorySettings ReadHistorySettings() {
    const auto settings = OpenSettings();
    HistorySettings result;
    const QString file = settings->value(QStringLiteral("history/file")).toString().trimmed();
    result.path = file.isEmpty() ? DefaultHistoryPath() : file.toStdString();
    // Days beyond a hundred years mean "all" as well.
    const long long days = Count(*settings, QStringLiteral("history/keepdays"));
    result.retention.days = days > 36500 ? 0 : static_cast<int>(days);
    result.retention.rows = Count(*settings, QStringLiteral("history/keeprows"));
    return result;
}

void WriteHistoryRetention(const HistoryRetention& retention) {
    const auto settings = OpenSettings();
    settings->setValue(QStringLiteral("history/keepdays"), QString::number(retention.days));
    settings->setValue(QStringLiteral("history/keeprows"), QString::number(retention.rows));
    settings->sync();
}

}  // namespace corvane
