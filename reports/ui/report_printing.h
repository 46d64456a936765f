// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

class QPrinter;

namespace corvane {

class Dialogs;

// The printer font of reports: Courier New's metrics at 9 points. Liberation Mono has the
// same metrics and is what a Linux desktop has (package fonts-liberation2).
QFont ReportPrintFont();

// Prints a text (lines ending in CR LF) on the printer: 0.5 inch margins, lines wider than 7
// inches wrapped (reports/print_layout.h), a new page once a page's lines are taller than 9.6
// inches. A printer that fails goes to ReportError ("PrintPage", "Printer Format Error."):
// Retry tries the failed step again, Ignore gives the printing up. True when the document
// was completed.
bool PrintReportText(Dialogs& dialogs, QPrinter& printer, const QString& text);

}  // namespace corvane
