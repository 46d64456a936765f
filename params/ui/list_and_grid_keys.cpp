// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/list_and_grid_keys.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>

#include <limits>

#include "params/ui/parameter_form.h"

namespace corvane {

namespace {

// The channel number behind each entry of a channel list, or an empty list when the list is
// not one: entries "CH ..." in channel order, optionally after a first "None".
int ChannelIndex(const QComboBox* list, int channel) {
    const int count = list->count();
    if (count == 0) return -1;
    const int first = list->itemText(0) == QLatin1String("None") ? 1 : 0;
    for (int i = first; i < count; ++i) {
        if (!list->itemText(i).startsWith(QLatin1String("CH "))) return -1;
    }
    const int index = channel - 1 + first;
    return channel >= 1 && index < count ? index : -1;
}

// The window whose check boxes form one grid: the parameter form, else the top-level window.
QWidget* GridRoot(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<ParameterForm*>(p)) return p;
    }
    return w->window();
}

// The nearest focusable check box from `from` in the direction of the arrow key: in the same
// row (overlapping heights) for Left and Right, the same column (overlapping widths) for Up
// and Down.
QCheckBox* Neighbour(QCheckBox* from, int key) {
    QWidget* root = GridRoot(from);
    const QRect a(from->mapTo(root, QPoint(0, 0)), from->size());
    QCheckBox* best = nullptr;
    long bestDistance = std::numeric_limits<long>::max();
    long bestOffset = std::numeric_limits<long>::max();
    for (QCheckBox* b : root->findChildren<QCheckBox*>()) {
        if (b == from || !b->isVisibleTo(root) || !b->isEnabled() ||
            b->focusPolicy() == Qt::NoFocus)
            continue;
        const QRect r(b->mapTo(root, QPoint(0, 0)), b->size());
        long distance = 0;
        long offset = 0;
        switch (key) {
            case Qt::Key_Left:
            case Qt::Key_Right:
                if (r.bottom() < a.top() || r.top() > a.bottom()) continue;
                distance = key == Qt::Key_Right ? r.center().x() - a.center().x()
                                                : a.center().x() - r.center().x();
                offset = std::abs(r.center().y() - a.center().y());
                break;
            default:
                if (r.right() < a.left() || r.left() > a.right()) continue;
                distance = key == Qt::Key_Down ? r.center().y() - a.center().y()
                                               : a.center().y() - r.center().y();
                offset = std::abs(r.center().x() - a.center().x());
                break;
        }
        if (distance <= 0) continue;
        if (distance < bestDistance || (distance == bestDistance && offset < bestOffset)) {
            best = b;
            bestDistance = distance;
            bestOffset = offset;
        }
    }
    return best;
}

// A drop-down list as a screen reader should hear it: its name says what it chooses ("FYA #1
// Protected Channel"), its value what is chosen ("CH 1"). Qt's own interface on Linux
// reports the chosen entry as the name and drops the accessible name.
class NamedList : public QAccessibleWidget {
  public:
    explicit NamedList(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        auto* list = static_cast<QComboBox*>(widget());
        switch (t) {
            case QAccessible::Name:
                if (!list->accessibleName().isEmpty()) return list->accessibleName();
                return QAccessibleWidget::text(t);  // the label that points at it
            case QAccessible::Value:
                return list->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            static_cast<QComboBox*>(widget())->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* NamedListFactory(const QString& className, QObject* object) {
    auto* list = qobject_cast<QComboBox*>(object);
    if (!list || className != QLatin1String(object->metaObject()->className())) return nullptr;
    return new NamedList(list);
}

class ListAndGridKeys : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (auto* list = qobject_cast<QComboBox*>(watched)) {
            if (mods != Qt::NoModifier || !list->isEnabled()) return false;
            return typeChannel(list, key);
        }
        if (auto* box = qobject_cast<QCheckBox*>(watched)) {
            if (mods != Qt::NoModifier) return false;
            const int k = key->key();
            if (k != Qt::Key_Left && k != Qt::Key_Right && k != Qt::Key_Up && k != Qt::Key_Down)
                return false;
            QCheckBox* next = Neighbour(box, k);
            if (!next) return true;  // the edge of the grid: stay
            next->setFocus(Qt::TabFocusReason);
            for (QWidget* p = next->parentWidget(); p; p = p->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(p)) {
                    area->ensureWidgetVisible(next);
                    break;
                }
            }
            return true;
        }
        return false;
    }

  private:
    bool typeChannel(QComboBox* list, QKeyEvent* key) {
        const QString text = key->text();
        if (text.size() != 1 || !text[0].isDigit()) return false;
        if (ChannelIndex(list, 1) < 0) return false;  // not a channel list
        // Digits typed in quick succession make one number, as type-ahead does with letters.
        if (list != typedIn_ || !sinceTyped_.isValid() ||
            sinceTyped_.elapsed() > QApplication::keyboardInputInterval())
            typed_.clear();
        typedIn_ = list;
        sinceTyped_.start();
        typed_ += text;
        int index = ChannelIndex(list, typed_.toInt());
        if (index < 0) {
            // No such channel: the digit starts a new number.
            typed_ = text;
            index = ChannelIndex(list, typed_.toInt());
        }
        if (index >= 0) list->setCurrentIndex(index);
        return true;
    }

    QPointer<QComboBox> typedIn_;
    QString typed_;
    QElapsedTimer sinceTyped_;
};

}  // namespace

void InstallListAndGridKeys() {
    static QPointer<ListAndGridKeys> filter;
    if (filter || !qApp) return;
    filter = new ListAndGridKeys(qApp);
    qApp->installEventFilter(filter);
    QAccessible::installFactory(NamedListFactory);
}

}  // namespace corvane
