// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

// Side in pixels of every toolbar pixmap that Paint makes; buildToolBar asks for 24 by 24 icons,
// so QIcon scales these down when it draws them.
constexpr int kIconSize = 32;

// Draws a key in a local box about 23 units wide and 12 high, moved to `at` and multiplied by
// `scale`. save/restore keeps that transform, pen and brush from reaching the caller. For example,
// at (1, 4) with scale 1.1, the last tooth ends near x = 1 + 22.5 × 1.1 ≈ 25.75.
void DrawKey(QPainter& p, QPointF at, double scale, const QColor& color) {
    p.save();
    p.translate(at);
    p.scale(scale, scale);
    p.setPen(QPen(color.darker(150), 1.2));
    p.setBrush(color);
    QPainterPath key;
    key.addEllipse(QPointF(6, 6), 5.5, 5.5);
    key.addRect(10, 4.5, 12, 3);
    key.addRect(17, 7, 2.5, 3.5);
    key.addRect(20.5, 7, 2, 2.5);
    // With winding fill, simplified() merges the overlapping ring, shaft and teeth into one
    // outline. The pen then strokes only the outer edge, not the seams where the shapes overlap.
    key.setFillRule(Qt::WindingFill);
    p.drawPath(key.simplified());
    // The white hole sits a unit left of the ring's centre (5 against 6).
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(5, 6), 2, 2);
    p.restore();
}

// Draws a line ending in an arrowhead at `to`. The barbs start as a copy of the line pointing back
// from `to` toward `from`, cut to 7 units and turned 35 degrees each way. Because of that, the
// head opens backward along the shaft in any direction the arrow points.
void DrawArrow(QPainter& p, QPointF from, QPointF to, const QColor& color) {
    p.save();
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QLineF line(to, from);
    QLineF a = line;
    a.setLength(7);
    QLineF b = a;
    a.setAngle(line.angle() + 35);
    b.setAngle(line.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
    p.restore();
}

// Draws a tick inside a size × size box whose top-left corner is `at`. The stroke runs from the
// left middle, down to 38% across and 90% down, then up to the top-right corner. For example, size
// 13 at (15, 16) gives the points (15, 22.5), (19.94, 27.7) and (28, 16).
void DrawCheck(QPainter& p, QPointF at, double size, const QColor& color) {
    p.save();
    p.setPen(QPen(color, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(at + QPointF(0, size * 0.5));
    path.lineTo(at + QPointF(size * 0.38, size * 0.9));
    path.lineTo(at + QPointF(size, 0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

// Draws a page outline with its top-right corner cut 7 units in, then two lines that draw the
// fold. It sets its own pen and brush and leaves them set, without save/restore.
void DrawPage(QPainter& p, QRectF r) {
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - 7, r.top());
    page.lineTo(r.right(), r.top() + 7);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawLine(QPointF(r.right() - 7, r.top()), QPointF(r.right() - 7, r.top() + 7));
    p.drawLine(QPointF(r.right() - 7, r.top() + 7), QPointF(r.right(), r.top() + 7));
}

// Paints one 32-pixel icon on a transparent background. A key that matches no branch returns the
// empty, fully transparent pixmap.
QPixmap Paint(const QString& key) {
    QPixmap pm(kIconSize, kIconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor keyColor(212, 165, 40);
    if (key == QLatin1String("New")) {
        DrawPage(p, QRectF(7, 3, 18, 26));
    } else if (key == QLatin1String("Open")) {
        p.setPen(QPen(QColor(150, 110, 20), 1.2));
        p.setBrush(QColor(240, 200, 90));
        p.drawRoundedRect(QRectF(3, 8, 24, 18), 2, 2);
        p.setBrush(QColor(250, 220, 120));
        QPolygonF flap({QPointF(6, 14), QPointF(30, 14), QPointF(26, 26), QPointF(3, 26)});
        p.drawPolygon(flap);
    } else if (key == QLatin1String("Save")) {
        p.setPen(QPen(QColor(30, 60, 120), 1.2));
        p.setBrush(QColor(60, 110, 190));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(200, 210, 230));
        p.drawRect(QRectF(8, 18, 16, 10));
    } else if (key == QLatin1String("Print")) {
        p.setPen(QPen(QColor(70, 70, 70), 1.2));
        DrawPage(p, QRectF(9, 2, 14, 12));
        p.setBrush(QColor(160, 160, 170));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 20, 14, 9));
        p.setBrush(QColor(60, 200, 60));
        p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
    } else if (key == QLatin1String("VerifyKey")) {
        // In the three key icons, the key and the mark take separate parts of the square. Verify
        // puts the tick at the bottom right. Read puts the key high with a downward arrow under
        // its end. Write puts the key low with the arrow above it, ending at y 15.
        DrawKey(p, QPointF(1, 4), 1.1, keyColor);
        DrawCheck(p, QPointF(15, 16), 13, QColor(30, 150, 50));
    } else if (key == QLatin1String("ReadKey")) {
        DrawKey(p, QPointF(1, 2), 1.1, keyColor);
        DrawArrow(p, QPointF(24, 17), QPointF(24, 30), QColor(40, 90, 200));
    } else if (key == QLatin1String("WriteKey")) {
        DrawKey(p, QPointF(1, 16), 1.1, keyColor);
        DrawArrow(p, QPointF(24, 2), QPointF(24, 15), QColor(200, 60, 40));
    } else if (key == QLatin1String("CheckParameters")) {
        p.setPen(QPen(QColor(100, 80, 50), 1.2));
        p.setBrush(QColor(225, 205, 160));
        p.drawRoundedRect(QRectF(5, 4, 22, 26), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 8, 16, 19));
        p.setBrush(QColor(120, 120, 120));
        p.drawRoundedRect(QRectF(11, 2, 10, 5), 1.5, 1.5);
        DrawCheck(p, QPointF(10, 12), 12, QColor(30, 150, 50));
    }
    return pm;
}

}  // namespace

// Repaints the pixmap on every call; nothing is cached.
QIcon ToolbarIcon(const QString& key) {
    return QIcon(Paint(key));
}

// Draws on a 100 × 100 grid scaled to `size`. At size 64 the scale is 0.64, so the frame's 16-unit
// corner radius becomes about 10 pixels.
QPixmap LogoPixmap(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 100.0, size / 100.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(38, 52, 70));
    p.drawRoundedRect(QRectF(4, 4, 92, 92), 16, 16);
    p.setBrush(QColor(20, 26, 34));
    p.drawRoundedRect(QRectF(34, 10, 32, 80), 10, 10);
    const QColor lamps[] = {QColor(220, 50, 40), QColor(240, 180, 30), QColor(40, 190, 90)};
    // The lamps sit at y = 25, 50 and 75, spread evenly down the housing that runs from 10 to 90.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(lamps[i]);
        p.drawEllipse(QPointF(50, 25 + i * 25), 9, 9);
    }
    // A swept arc around the head, the mark's "C".
    p.setPen(QPen(QColor(150, 200, 230), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree. The arc starts at 40° and sweeps 280°
    // counter-clockwise, leaving an 80° gap centred on the right side.
    p.drawArc(QRectF(14, 14, 72, 72), 40 * 16, 280 * 16);
    return pm;
}

QPixmap StatusPixmap(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The key's local box is about 23 units wide, so a scale of size/24 keeps it inside the width.
    // The offset of 0.3 × size sets it about halfway down; at 16 pixels the key spans roughly y 5
    // to 12.
    DrawKey(p, QPointF(0, size * 0.3), size / 24.0, QColor(212, 165, 40));
    return pm;
}

QPixmap CheckMarkPixmap(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen grows with the picture: at size 16 it is about 2.3 pixels wide.
    p.setPen(QPen(QColor(20, 140, 50), size / 7.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(size * 0.15, size * 0.55), QPointF(size * 0.4, size * 0.8),
                              QPointF(size * 0.85, size * 0.2)}));
    return pm;
}

QPixmap ExclamationPixmap(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 90, 0), 1.5));
    p.setBrush(QColor(250, 200, 30));
    p.drawPolygon(QPolygonF({QPointF(size * 0.5, size * 0.05), QPointF(size * 0.95, size * 0.92),
                             QPointF(size * 0.05, size * 0.92)}));
    // The bar runs from 35% to 65% of the height and the dot sits at 80%. With the round cap,
    // drawPoint paints a round dot as wide as the pen.
    p.setPen(QPen(Qt::black, size / 10.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(size * 0.5, size * 0.35), QPointF(size * 0.5, size * 0.65));
    p.drawPoint(QPointF(size * 0.5, size * 0.8));
    return pm;
}

}  // namespace corvane
