// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace corvane {

class Dialogs;
class MainWindow;

// Binds File > Display Data Buffer Report, Print Report, Save Report As and Wizards >
// Parameter Check to the commands below. Print and Save Report As stay disabled until a
// report window is the active child window.
void InstallReportCommands(MainWindow& main);

// File > Display Data Buffer Report: the buffer report and its closing line in frmReport,
// captioned "Data Key Buffer Parameters  (unsaved)", shown with the focus. Each use replaces
// the text of the window.
void DisplayDataBufferReport(MainWindow& main);

// File > Print Report: for the active report window, after asking, the print dialog (the
// selection can be printed when there is one), then the whole text or the selection.
void PrintReportCommand(MainWindow& main);

// File > Save Report As: for the active report window whose caption still ends in
// "(unsaved)", the save dialog and WriteReportFile; on success the caption ends in the
// file's full path instead. A window saved once is not saved again.
void SaveReportAsCommand(MainWindow& main);

// Writes the text and a final CR LF in Latin-1. The file is replaced only once it is
// complete, so a failure leaves any earlier file as it was; a path that names a directory,
// device or pipe is refused. On failure the system's text is shown (warning icon, the
// program's title) and false returned.
bool WriteReportFile(Dialogs& dialogs, const QString& path, const QString& text);

}  // namespace corvane
