// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

class Dialogs;

// Saves a file the user chose in the window program: replaced whole or not at all (written in
// place only where the folder takes no new names), through a link to its target; a read-only
// file, a folder, a pipe or a device is refused. A failure is told in the system's words with
// the path first, and leaves any existing file as it was. False after a failure. Only after a
// success does the file's folder become the one the next file dialog starts in.
bool SaveFileBytes(Dialogs& dialogs, const QString& path, const QByteArray& bytes);

}  // namespace corvane
