// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMdiArea>

class QWidget;

namespace corvane {

// What a screen reader is told about windows Qt would describe wrongly.

// The main window's area for child windows. Qt lists only the child windows under a window
// area, so a panel shown in it (the start panel) would be missing from the accessibility tree
// although Tab reaches it; this area lists every widget shown in it.
class WindowArea : public QMdiArea {
    Q_OBJECT
  public:
    explicit WindowArea(QWidget* parent = nullptr);
};

// A top-level window made from a plain widget is told as a filler; this one is a window.
void ExposeAsWindow(QWidget* window);

}  // namespace corvane
