#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

#include "app/ui/start_panel.h"

namespace corvane::test {

// What is wrong with the start panel's layout as shown, empty when nothing is: every shown
// text and button lies inside the panel, at the height it needs, and no two overlap.
inline QString StartPanelLayoutProblem(const StartPanel& panel) {
    const auto where = [](const QWidget* w) {
        return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
            .arg(w->objectName(),
                 qobject_cast<const QLabel*>(w)        ? qobject_cast<const QLabel*>(w)->text()
                 : qobject_cast<const QPushButton*>(w) ? qobject_cast<const QPushButton*>(w)->text()
                                                       : QString())
            .arg(w->x())
            .arg(w->y())
            .arg(w->width())
            .arg(w->height());
    };
    QList<const QWidget*> shown;
    for (const QWidget* w : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisibleTo(&panel)) continue;
        if (!qobject_cast<const QLabel*>(w) && !qobject_cast<const QPushButton*>(w)) continue;
        if (!panel.rect().contains(w->geometry())) return where(w) + QStringLiteral(" outside");
        const int needed =
            w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->minimumSizeHint().height();
        if (w->height() < needed) {
            return where(w) + QStringLiteral(" cut (needs %1)").arg(needed);
        }
        for (const QWidget* other : shown) {
            if (other->geometry().intersects(w->geometry())) {
                return where(w) + QStringLiteral(" over ") + where(other);
            }
        }
        shown << w;
    }
    return {};
}

}  // namespace corvane::test
