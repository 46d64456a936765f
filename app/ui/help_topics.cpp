// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/help_topics.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "app/ui/help_window.h"
#include "app/ui/main_window.h"

namespace corvane {

namespace {

const QString kWindowPrefix = QStringLiteral("frm");
const QString kMainWindowName = QStringLiteral("frmMain");

// Presses of F1 that no shortcut took.
class HelpKeys : public QObject {
  public:
    explicit HelpKeys(MainWindow& main) : QObject(&main), main_(main) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        // Inside the help window F1 has nothing further to show.
        if (qobject_cast<HelpWindow*>(widget->window())) return true;
        ShowHelpTopic(main_, HelpTopicFor(widget));
        return true;
    }

  private:
    MainWindow& main_;
};

}  // namespace

QString HelpTopicFor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString property = w->property(kHelpTopicProperty).toString();
        if (!property.isEmpty()) return property;
        const QString name = w->objectName();
        // The main window and what is shown in it (the start panel, the toolbar) have the
        // main window's topic.
        if (name == kMainWindowName) return kMainWindowName;
        // Frames inside a form are named "frm..." too ("frmCh(3)"): only windows count, a
        // child window being the widget of its frame in the window area.
        const bool window =
            w->isWindow() || (w->parentWidget() && w->parentWidget()->inherits("QMdiSubWindow"));
        if (window && name.startsWith(kWindowPrefix)) return name;
    }
    return kHelpContentsTopic;
}

void ShowHelpTopic(MainWindow& main, const QString& topic) {
    main.mnuHelpContents_Click();
    HelpWindow* help = main.helpWindow();
    if (!help) return;
    // A dialog shown with exec() blocks every other window; its own windows stay usable.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != help && modal->windowModality() == Qt::ApplicationModal &&
        help->parentWidget() != modal) {
        const QRect place = help->geometry();
        help->setParent(modal, help->windowFlags() | Qt::Window);
        help->setGeometry(place);
        help->show();
        help->raise();
        help->activateWindow();
    }
    if (!topic.isEmpty() && topic != kHelpContentsTopic) help->showTopic(topic);
}

void InstallHelpKeys(MainWindow& main) {
    qApp->installEventFilter(new HelpKeys(main));
}

}  // namespace corvane
