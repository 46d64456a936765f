// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/recent_files.h"

#include <QFileInfo>

#include "app/ui/settings.h"

namespace corvane {

namespace {

// The settings section that the constructor and store() both address, with value names from
// ValueName.
const QString kSection = QStringLiteral("RecentFiles");

QString ValueName(int i) {
    // Index 0 gives "File1", so indexes 0..7 map to File1..File8 for kMaxFiles 8.
    return QStringLiteral("File%1").arg(i + 1);
}

// One spelling per file, so the same file is listed once however it was reached.
QString Normalised(const QString& path) {
    // A relative path is resolved against the current directory at the time of the call.
    return QFileInfo(path).absoluteFilePath();
}

}  // namespace

RecentFiles::RecentFiles(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("RecentFiles"));
    // Empty values are skipped and duplicates after normalising are dropped. Stored gaps such as
    // File2 missing close up in files_.
    for (int i = 0; i < kMaxFiles; ++i) {
        const QString path = ReadSetting(kSection, ValueName(i));
        if (path.isEmpty()) continue;
        const QString n = Normalised(path);
        if (!files_.contains(n)) files_ << n;
    }
}

void RecentFiles::add(const QString& path) {
    if (path.isEmpty()) return;
    const QString n = Normalised(path);
    // A path that is already first causes no write and no changed() signal.
    if (!files_.isEmpty() && files_.first() == n) return;
    files_.removeAll(n);
    files_.prepend(n);
    while (files_.size() > kMaxFiles) files_.removeLast();
    store();
    emit changed();
}

void RecentFiles::remove(const QString& path) {
    // When nothing matched, nothing is written and no signal is sent.
    if (files_.removeAll(Normalised(path)) == 0) return;
    store();
    emit changed();
}

void RecentFiles::store() {
    auto settings = OpenSettings();
    for (int i = 0; i < kMaxFiles; ++i) {
        const QString key = kSection + QLatin1Char('/') + ValueName(i);
        // Names past the list's length are removed, so a shorter list leaves no stale File entries
        // behind.
        if (i < files_.size()) {
            settings->setValue(key, files_[i]);
        } else {
            settings->remove(key);
        }
    }
    settings->sync();
}

}  // namespace corvane
