// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace corvane {

// Positions and sizes of the program's windows are measured in twips, 1440 to the inch:
// 15 twips are one pixel at 96 dots per inch.
inline int TwipsToPixels(int twips, const QWidget* widget) {
    const int dpi = widget ? widget->logicalDpiX() : 96;
    return (twips * dpi + 720) / 1440;
}
inline int PixelsToTwips(int pixels, const QWidget* widget) {
    const int dpi = widget ? widget->logicalDpiX() : 96;
    return (pixels * 1440 + dpi / 2) / dpi;
}

}  // namespace corvane
