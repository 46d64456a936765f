// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "keyimage/key_image.h"

namespace corvane {

class MainWindow;
class ReportWindow;

// The window of the difference report; it prints and saves like the other report windows.
inline const QString kCompareWindowName = QStringLiteral("frmCompare");

// Shows how the image under edit (A) differs from `other` (B) in the run's family, in
// frmCompare captioned "Key Differences  (unsaved)"; each use replaces the window's text.
// A is named after the buffer's key file, "Data Key Buffer (<name>)", as in the main
// window's caption.
ReportWindow* ShowKeyDifferences(MainWindow& main, const KeyImage& other, const QString& otherName);

// File > Compare with Key File...: asks for a key file and shows how the image under edit
// (A) differs from it (B). The image under edit is not touched.
void CompareWithKeyFileCommand(MainWindow& main);

}  // namespace corvane
