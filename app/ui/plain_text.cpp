// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/plain_text.h"

#include <QLabel>
#include <QTextDocument>

namespace corvane {

QLabel* MakePlainLabel(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString PlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    // A tooltip is always shown with Qt's guess: here it guesses right, and the escaped text
    // is all the rich text holds. Blanks and line breaks stay as they were.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString EscapeAccessKeys(const QString& text) {
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace corvane
