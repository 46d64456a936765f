// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/status_notice.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "app/ui/main_window.h"
#include "app/ui/plain_text.h"

namespace corvane {

QLabel* StatusNoticeLabel(MainWindow& window) {
    QStatusBar* bar = window.statusBar();
    // The label is made once per status bar and found again by its object name, so repeated calls
    // share one label and one timer.
    if (auto* label = bar->findChild<QLabel*>(QStringLiteral("lblNotice"))) return label;
    auto* label = MakePlainLabel(new QLabel(bar));
    label->setObjectName(QStringLiteral("lblNotice"));
    label->setContentsMargins(4, 0, 4, 0);
    label->hide();
    // The timer is a child of the label, which is how ShowStatusNotice finds it again.
    auto* timer = new QTimer(label);
    timer->setObjectName(QStringLiteral("tmrNotice"));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, label, [label] {
        label->clear();
        label->hide();
    });
    // At the right end, after the date and time: the panels keep their places.
    bar->addPermanentWidget(label);
    return label;
}

void ShowStatusNotice(MainWindow& window, const QString& text, int ms) {
    QLabel* label = StatusNoticeLabel(window);
    label->setText(text);
    label->show();
    // A single-shot timer restarts on each start, so a newer notice always gets its full time; an
    // earlier notice's timeout never cuts it short.
    if (auto* timer = label->findChild<QTimer*>(QStringLiteral("tmrNotice"))) timer->start(ms);
}

}  // namespace corvane
