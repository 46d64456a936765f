// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <string_view>

#include "app/text_util.h"

namespace corvane {

class Dialogs;

// An unexpected run-time failure as the routine that met it describes it.
struct RuntimeError {
    long number = 0;
    QString source;       // what raised it: a library, the program, the system
    QString description;  // the system's or library's own text
    int line = 0;         // 0 when unknown
};

// The error dialog every routine uses for failures it did not expect: Abort ends the program
// at once (through onAbort, which by default exits the process), Retry returns true so the
// caller tries again, Ignore returns false so the caller gives the step up.
bool ReportError(Dialogs& dialogs, const QString& routine, const RuntimeError& error,
                 const QString& extra = {}, const std::function<void()>& onAbort = {});
// The text the dialog shows, lines separated by CR.
QString ReportErrorText(const QString& routine, const RuntimeError& error, const QString& extra);

// PrintableText for a window's text: characters are taken by their code point.
QString PrintableText(const QString& text);

}  // namespace corvane
