// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/child_window_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShortcut>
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

// The program's own Ctrl shortcuts (Ctrl+V Verify, Ctrl+R Read, Ctrl+W Write, Ctrl+P
// Production Mode) reach the owner's actions from every control of its windows while those
// actions are enabled. A text box would otherwise keep Ctrl+V for pasting (the identification
// boxes discard it anyway, so there it did nothing at all).
class ProgramShortcutsFirst : public QObject {
  public:
    explicit ProgramShortcutsFirst(QWidget* owner) : QObject(owner), owner_(owner) {
        setObjectName(QStringLiteral("ProgramShortcutsFirst"));
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w->window() != owner_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
        const QKeySequence pressed(QKeyCombination(Qt::ControlModifier, Qt::Key(key->key())));
        for (QAction* a : owner_->findChildren<QAction*>()) {
            if (a->isEnabled() && a->shortcuts().contains(pressed) && IsProgramKey(pressed)) {
                // Not taken by the focused control: the shortcut goes to the action.
                event->ignore();
                return true;
            }
        }
        return false;
    }

  private:
    static bool IsProgramKey(const QKeySequence& k) {
        for (Qt::Key key : {Qt::Key_V, Qt::Key_R, Qt::Key_W, Qt::Key_P}) {
            if (k == QKeySequence(Qt::CTRL | key)) return true;
        }
        return false;
    }
    QWidget* owner_;
};

}  // namespace

void KeepProgramShortcuts(QMdiSubWindow* frame, const QWidget* owner) {
    if (!frame || !owner) return;
    if (!owner->findChild<QObject*>(QStringLiteral("ProgramShortcutsFirst"),
                                    Qt::FindDirectChildrenOnly))
        new ProgramShortcutsFirst(const_cast<QWidget*>(owner));
    std::set<QKeySequence> taken;
    CollectKeys(owner->actions(), taken);
    for (QWidget* w : owner->findChildren<QWidget*>()) {
        if (!qobject_cast<QMenu*>(w)) continue;
        // The owner's menus only, not the child frames' own.
        bool inFrame = false;
        for (QWidget* p = w->parentWidget(); p && p != owner; p = p->parentWidget())
            inFrame = inFrame || qobject_cast<QMdiSubWindow*>(p);
        if (!inFrame) CollectKeys(w->actions(), taken);
    }
    // Ctrl+F4 belongs to the window, which closes whichever child is active: every frame's
    // Close owning it as well would make it ambiguous and close nothing. The item still shows
    // the key.
    std::set<QKeySequence> windowKeys;
    for (QShortcut* s : owner->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        windowKeys.insert(s->key());
    QMenu* menu = frame->systemMenu();
    if (!menu) return;
    for (QAction* a : menu->actions()) {
        QList<QKeySequence> kept;
        QString shown;
        for (const QKeySequence& k : a->shortcuts()) {
            if (windowKeys.count(k)) {
                if (shown.isEmpty()) shown = k.toString(QKeySequence::NativeText);
            } else if (!taken.count(k)) {
                kept << k;
            }
        }
        if (kept.size() != a->shortcuts().size()) a->setShortcuts(kept);
        if (!shown.isEmpty() && kept.isEmpty())
            a->setText(a->text().section(QLatin1Char('\t'), 0, 0) + QLatin1Char('\t') + shown);
    }
}

void CloseActiveChildOnCtrlF4(QWidget* window, QMdiArea* area) {
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), window);
    key->setObjectName(QStringLiteral("CloseActiveChild"));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, area, [area] {
        // The current window stays current while the area itself has no active one (a form's
        // question just closed, or the focus is in the menu bar).
        if (QMdiSubWindow* sub = area->currentSubWindow()) sub->close();
    });
}

void CloseOnEscape(QWidget* child) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_Escape), child);
    key->setObjectName(QStringLiteral("CloseOnEscape"));
    key->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(key, &QShortcut::activated, child, [child] {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget())) {
            frame->close();
        } else {
            child->close();
        }
    });
}

}  // namespace corvane
