#pragma once

#include <QString>

#include "keyimage/key_image.h"

namespace corvane {

class MainWindow;
class ReportWindow;

// The window of the difference report; it prints and saves like the other report windows.
inline const QString kCompareWindowName = QStringLiteral("frmCompare");

// Shows the differences between two images of the run's family in frmCompare, captioned
// "Key Differences  (unsaved)"; each use replaces the window's text.
ReportWindow* ShowKeyDifferences(MainWindow& main, const KeyImage& a, const QString& nameA,
                                 const KeyImage& b, const QString& nameB);

// File > Compare with Key File...: asks for a key file and shows how the image under edit
// (A) differs from it (B). The image under edit is not touched.
void CompareWithKeyFileCommand(MainWindow& main);

}  // namespace corvane
