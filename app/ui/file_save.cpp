// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/file_save.h"

#include <QFile>

#include <string>

#include "app/ui/dialogs.h"
#include "app/ui/wait.h"
#include "app/version.h"
#include "keyimage/file_io.h"

namespace corvane {

// Writes the bytes to the chosen path with WriteOutputFile, which is told to refuse files that are
// not regular. On success the path's folder is remembered for the next file dialog and the result
// is true; on failure the error is shown with the exclamation icon and the result is false.
bool SaveFileBytes(Dialogs& dialogs, const QString& path, const QByteArray& bytes) {
    std::string error;
    {
        // The inner block ends the busy cursor once the write is done, so it is gone before any
        // message box opens.
        BusyCursor busy;
        error = WriteOutputFile(QFile::encodeName(path).toStdString(),
                                reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size()), NonRegularFiles::Refuse);
    }
    if (error.empty()) {
        // Only a folder a file was written to is where the next dialog starts.
        RememberFileFolder(path);
        return true;
    }
    dialogs.inform(QString::fromUtf8(kProductName),
                   QString::fromLocal8Bit(error.data(), static_cast<qsizetype>(error.size())),
                   MessageIcon::Exclamation);
    return false;
}

}  // namespace corvane
