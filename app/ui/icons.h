// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace corvane {

// The program's pictures, drawn in code so that no outside artwork is needed.
// Toolbar buttons by key: "New", "Open", "Save", "Print", "VerifyKey", "ReadKey", "WriteKey",
// "CheckParameters".
QIcon ToolbarIcon(const QString& key);
// The maker's logo: a signal head in a rounded frame.
QPixmap LogoPixmap(int size);
// The small picture of status panel 1.
QPixmap StatusPixmap(int size);
// The outcome pictures of the port window: found, and not found or failed.
QPixmap CheckMarkPixmap(int size);
QPixmap ExclamationPixmap(int size);

}  // namespace corvane
