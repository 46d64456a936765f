// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/install_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace corvane {

// The program's own folder is tested first, so a copy beside the program always wins over an
// installed one; the install folder is then found relative to the program's folder by stepping up
// one level into the configured data, library or program folder.
QString RuntimeFolder(const QString& programFolder, const QString& fileName, RuntimeFileKind kind) {
    const QDir program(programFolder);
    if (QFileInfo::exists(program.filePath(fileName))) return programFolder;
    // cleanPath folds the "../" away, so the folder returned (and named in messages) has no dot
    // segments.
    const QString installed = QDir::cleanPath(program.filePath(
        kind == RuntimeFileKind::Data      ? QStringLiteral("../" CORVANE_INSTALL_DATADIR)
        : kind == RuntimeFileKind::Library ? QStringLiteral("../" CORVANE_INSTALL_LIBDIR)
                                           : QStringLiteral("../" CORVANE_INSTALL_BINDIR)));
    if (QFileInfo::exists(QDir(installed).filePath(fileName))) return installed;
    return programFolder;
}

QString RuntimeFolder(const QString& fileName, RuntimeFileKind kind) {
    return RuntimeFolder(QCoreApplication::applicationDirPath(), fileName, kind);
}

QString RuntimeDataPath(const QString& fileName) {
    return QDir(RuntimeFolder(fileName, RuntimeFileKind::Data)).filePath(fileName);
}

}  // namespace corvane
