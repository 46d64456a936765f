// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLabel;

namespace corvane {

// Qt takes any text that looks like markup for rich text (labels, tooltips, the tooltips of
// item views) and a "&" in a button's or a menu item's caption for an access key. Text that
// comes from outside the program - a key image, a file name, a setting, the history, the
// simulator, the system - goes through these, so that it shows as itself: "<img src=...>"
// as those characters, never as a picture loaded from wherever it points.

// The label shows every text it is given as it is, now and later. Returns the label.
QLabel* MakePlainLabel(QLabel* label);
// A tooltip (of a widget, an action or an item view's ToolTipRole) that shows `text` as it is.
// A text Qt would not take for markup stays as it is.
QString PlainToolTip(const QString& text);
// A caption for a button or a menu item that shows `text` as it is: every "&" doubled.
QString EscapeAccessKeys(const QString& text);

}  // namespace corvane
