// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ui/report_printing.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

#include <string>
#include <vector>

#include "app/ui/report_error.h"
#include "app/version.h"
#include "reports/print_layout.h"

namespace corvane {

namespace {

const QString kRoutine = QStringLiteral("PrintPage");
const QString kContext = QStringLiteral("Printer Format Error.");

RuntimeError PrinterError(const QString& what) {
    return {482, QString::fromUtf8(kProductName), QStringLiteral("Printer error: ") + what};
}

// The error dialog with the normal pointer, even while printing shows the hourglass. True
// when the user asks to try again.
bool AskAfterPrinterError(Dialogs& dialogs, const QString& what) {
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    if (busy) QGuiApplication::restoreOverrideCursor();
    const bool retry = ReportError(dialogs, kRoutine, PrinterError(what), kContext);
    if (busy) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    return retry;
}

QString FromLatin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QFont ReportPrintFont() {
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(9);
    // The widths the wrapping measures must be the widths printed.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

bool PrintReportText(Dialogs& dialogs, QPrinter& printer, const QString& text) {
    // The margins are measured from the paper's edge, not from the printable area.
    printer.setFullPage(true);
    const QFont font = ReportPrintFont();
    const QFontMetricsF metrics(font, &printer);
    const double dpiX = printer.logicalDpiX();
    const double dpiY = printer.logicalDpiY();
    const PrintTextWidth width = [&metrics, dpiX](std::string_view piece) {
        return metrics.horizontalAdvance(
                   QString::fromLatin1(piece.data(), static_cast<qsizetype>(piece.size()))) /
               dpiX;
    };
    const QByteArray bytes = text.toLatin1();
    const std::vector<PrintPage> pages = LayoutPrintPages(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), width,
        metrics.lineSpacing() / dpiY);
    // A text of empty lines prints nothing: no blank sheet comes out.
    if (pages.empty()) return true;

    QPainter painter;
    while (!painter.begin(&printer)) {
        if (!AskAfterPrinterError(dialogs, QStringLiteral("the printer did not start."))) {
            return false;
        }
    }
    painter.setFont(font);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            while (!printer.newPage()) {
                if (!AskAfterPrinterError(dialogs, QStringLiteral("no new page was started."))) {
                    printer.abort();
                    if (painter.isActive()) painter.end();
                    return false;
                }
            }
        }
        for (const PlacedPiece& piece : pages[i].pieces) {
            if (piece.text.empty()) continue;
            painter.drawText(QPointF(piece.left * dpiX, piece.top * dpiY + metrics.ascent()),
                             FromLatin1(piece.text));
        }
    }
    if (!painter.end()) {
        // Nothing is left to try again: the document is either sent or lost.
        AskAfterPrinterError(dialogs, QStringLiteral("the document was not completed."));
        return false;
    }
    return true;
}

}  // namespace corvane
