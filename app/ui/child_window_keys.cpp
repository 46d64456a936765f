#include "app/ui/child_window_keys.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMdiSubWindow>
#include <QMenu>
#include <QWidget>

#include <set>

namespace corvane {

namespace {

// Every action of the window, its menus and their sub-menus.
void CollectKeys(const QList<QAction*>& actions, std::set<QKeySequence>& keys) {
    for (QAction* a : actions) {
        for (const QKeySequence& k : a->shortcuts()) keys.insert(k);
        if (QMenu* m = a->menu()) CollectKeys(m->actions(), keys);
    }
}

}  // namespace

void KeepProgramShortcuts(QMdiSubWindow* frame, const QWidget* owner) {
    if (!frame || !owner) return;
    std::set<QKeySequence> taken;
    CollectKeys(owner->actions(), taken);
    for (QWidget* w : owner->findChildren<QWidget*>()) {
        if (qobject_cast<QMenu*>(w)) CollectKeys(w->actions(), taken);
    }
    QMenu* menu = frame->systemMenu();
    if (!menu) return;
    for (QAction* a : menu->actions()) {
        QList<QKeySequence> kept;
        for (const QKeySequence& k : a->shortcuts()) {
            if (!taken.count(k)) kept << k;
        }
        if (kept.size() != a->shortcuts().size()) a->setShortcuts(kept);
    }
}

}  // namespace corvane
