// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLabel;

namespace corvane {

class MainWindow;

// A short notice at the right end of the main window's status bar ("Clearance saved to the Data
// Key buffer"), cleared after a few seconds. The panels keep their texts meanwhile.
void ShowStatusNotice(MainWindow& window, const QString& text, int ms = 5000);
// The notice's label (lblNotice), made on first use.
QLabel* StatusNoticeLabel(MainWindow& window);

}  // namespace corvane
