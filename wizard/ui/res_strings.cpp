// SPDX-License-Identifier: GPL-3.0-or-later
#include "wizard/ui/res_strings.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

#include "app/ui/plain_text.h"
#include "wizard/string_table.h"

namespace corvane {

namespace {

// The tag's number, or 0 when the object has none.
int TagOf(const QObject* object) {
    // A missing property gives an invalid QVariant, so `ok` is false and the result is 0; 0 also
    // means "untagged" to LoadResStrings, so a control tagged 0 is never filled.
    bool ok = false;
    const int number = object->property(kTagProperty).toInt(&ok);
    return ok ? number : 0;
}

// Tries the control types in this order and the first match wins; a widget of none of these types
// gets the text as its window title.
void Apply(QWidget* w, const QString& text) {
    const QString shown = ShownText(text);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // A line edit takes the text unconverted, CR LF included; every other branch uses the
        // converted text.
        e->setText(text);
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        t->setPlainText(shown);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(shown);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(shown);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        // A string may name the maker, which a file beside the program gives.
        MakePlainLabel(l)->setText(shown);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(shown);
    } else {
        w->setWindowTitle(shown);
    }
}

}  // namespace

void SetTag(QObject* object, int number) {
    object->setProperty(kTagProperty, number);
}

QString ResString(int number, const std::string& makerName) {
    return QString::fromStdString(GetResString(number, makerName));
}

QString ShownText(const QString& text) {
    QString shown = text;
    // For example "a\r\nb" becomes "a\nb"; a lone CR or LF is left as it is.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

void LoadResStrings(QWidget* window, const std::string& makerName) {
    // findChildren does not return the window itself, so its own caption is handled here first.
    if (const int n = TagOf(window)) window->setWindowTitle(ResString(n, makerName));
    // findChildren searches recursively, so tagged controls inside frames, stacked pages and
    // hidden panels are all reached.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (const int n = TagOf(w)) Apply(w, ResString(n, makerName));
    }
}

}  // namespace corvane
