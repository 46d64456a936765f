// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace corvane {

// The key files used last, newest first, at most eight, kept in the settings under
// "RecentFiles" as "File1".."File8". Each instance reads the settings when made and writes
// them at every change.
class RecentFiles : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxFiles = 8;

    explicit RecentFiles(QObject* parent = nullptr);

    QStringList files() const { return files_; }
    // Puts the path first (once; an equal path further down goes).
    void add(const QString& path);
    void remove(const QString& path);

  signals:
    void changed();

  private:
    void store();

    QStringList files_;
};

}  // namespace corvane
