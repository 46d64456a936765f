// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the report window, printing and saving tests.
#pragma once

#include <QAction>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "app/ui/main_window.h"
#include "reports/ui/report_commands.h"
#include "reports/ui/report_window.h"
#include "ui_test_support.h"

namespace corvane::test {

// A shell with the report commands bound, as start-up binds them.
struct ReportShell : Shell {
    explicit ReportShell(int model, int type = 1) : Shell(model, type) {
        InstallReportCommands(*window);
    }
    void trigger(const char* actionName) {
        window->action(QString::fromLatin1(actionName))->trigger();
    }
    ReportWindow* report() const {
        return qobject_cast<ReportWindow*>(window->findChildWindow(kReportWindowName));
    }
    ReportWindow* log() const {
        return qobject_cast<ReportWindow*>(window->findChildWindow(kLogWindowName));
    }
};

inline QStringList CrLfLines(const QString& text) {
    return text.split(QStringLiteral("\r\n"));
}

// The text with its clock line (">> Printed at ..." or ">> Checked at ...") reduced to its
// start, so texts made a moment apart compare equal.
inline QString WithoutClock(const QString& text) {
    QString out = text;
    static const QRegularExpression clock(QStringLiteral("^(>> (Printed|Checked) at )[^\r\n]*"),
                                          QRegularExpression::MultilineOption);
    out.replace(clock, QStringLiteral("\\1<clock>"));
    return out;
}

}  // namespace corvane::test
