// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/accessible_kinds.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMdiArea>
#include <QSet>
#include <QWidget>

namespace corvane {

namespace {

// The window area: its child windows and anything else shown in it, in stacking order.
class AccessibleWindowArea : public QAccessibleWidget {
  public:
    // Reported as a layered pane, whose children come from shown() rather than from Qt's list of
    // child windows.
    explicit AccessibleWindowArea(QMdiArea* area)
        : QAccessibleWidget(area, QAccessible::LayeredPane) {}

    int childCount() const override { return static_cast<int>(shown().size()); }
    // The list is built afresh on every call, so indexes follow whatever is shown now; an index
    // outside it gives nullptr.
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> list = shown();
        return index >= 0 && index < list.size()
                   ? QAccessible::queryAccessibleInterface(list[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // A null interface, one with no object, or one for a non-widget gives -1, and so does a
        // widget that is not shown now.
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return static_cast<int>(shown().indexOf(static_cast<QWidget*>(child->object())));
    }

  private:
    QList<QWidget*> shown() const {
        QList<QWidget*> list;
        auto* area = static_cast<QMdiArea*>(widget());
        for (QObject* o : area->viewport()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // Top-level and hidden widgets are left out, so a hidden child window is not listed.
            if (w && !w->isWindow() && !w->isHidden()) list << w;
        }
        return list;
    }
};

// Class names, in the form metaObject() gives them, that ExposeAsWindow registered; the factory
// reports every top-level widget of such a class as a Window.
QSet<QString>& WindowClasses() {
    static QSet<QString> classes;
    return classes;
}

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // Returning nullptr leaves the object to Qt's own description.
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("corvane::WindowArea"))
        return new AccessibleWindowArea(static_cast<QMdiArea*>(widget));
    if (widget->isWindow() && WindowClasses().contains(className))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

void InstallFactory() {
    // Guarded so that WindowArea and ExposeAsWindow can both call it any number of times while the
    // factory goes in once.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&Factory);
}

// A description made before the factory came stays in Qt's cache: it goes, and the next
// question makes it anew.
void Forget(QObject* object) {
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

}  // namespace

WindowArea::WindowArea(QWidget* parent) : QMdiArea(parent) {
    InstallFactory();
}

void ExposeAsWindow(QWidget* window) {
    InstallFactory();
    const QString name = QString::fromLatin1(window->metaObject()->className());
    // A class is registered once, so only its first call drops a cached description.
    if (WindowClasses().contains(name)) return;
    WindowClasses().insert(name);
    Forget(window);
}

}  // namespace corvane
