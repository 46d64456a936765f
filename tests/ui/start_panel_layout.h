// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QList>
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

// Recent lists one after another: longer, shorter, empty, and back.
inline QList<QStringList> RecentListChanges() {
    return {
        {QStringLiteral("/keys/main-street.key"), QStringLiteral("/keys/elm.key"),
         QStringLiteral("/keys/oak-and-third.key")},
        {QStringLiteral("/keys/elm.key")},
        {},
        {QStringLiteral("/keys/a.key"), QStringLiteral("/keys/b.key")},
    };
}

// What the event loop does after a change (showing new buttons, deleting old ones) is done
// before the panel is looked at.
inline void SettleStartPanel() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace corvane::test
