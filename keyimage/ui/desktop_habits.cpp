// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyimage/ui/desktop_habits.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/ui/plain_text.h"
#include "app/ui/recent_files.h"
#include "app/ui/start_panel.h"
#include "app/version.h"
#include "keyimage/ui/key_file_commands.h"

namespace corvane {

namespace {

// The first local file among dropped things; "" when there is none.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) return url.toLocalFile();
    }
    return {};
}

// Accepts files dragged over the main window and opens the first one dropped. The opening
// runs after the drop has finished: its questions are message boxes, and a drag source waits
// for the drop to end.
class KeyFileDrop : public QObject {
  public:
    explicit KeyFileDrop(MainWindow& window) : QObject(&window), window_(window) {
        window.setAcceptDrops(true);
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_) return false;
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* e = static_cast<QDropEvent*>(event);
                if (DroppedFile(e->mimeData()).isEmpty()) return false;
                e->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* e = static_cast<QDropEvent*>(event);
                const QString path = DroppedFile(e->mimeData());
                if (path.isEmpty()) return false;
                e->acceptProposedAction();
                QPointer<MainWindow> window(&window_);
                QTimer::singleShot(0, &window_, [window, path] {
                    if (window) OpenKeyFileAt(*window, path);
                });
                return true;
            }
            default:
                return false;
        }
    }

  private:
    MainWindow& window_;
};

void FillRecentMenu(MainWindow& window, RecentFiles& recent, QMenu& menu) {
    menu.clear();
    const QStringList files = recent.files();
    int n = 1;
    for (const QString& path : files) {
        const QString shown = QDir::toNativeSeparators(path);
        QAction* a = menu.addAction(QStringLiteral("&%1 ").arg(n) + EscapeAccessKeys(shown));
        a->setObjectName(QStringLiteral("mnuFileRecentItem(%1)").arg(n - 1));
        a->setToolTip(PlainToolTip(shown));
        QObject::connect(a, &QAction::triggered, &window,
                         [&window, path] { OpenRecentKeyFile(window, path); });
        ++n;
    }
    menu.menuAction()->setEnabled(!files.isEmpty());
}

}  // namespace

void OpenRecentKeyFile(MainWindow& window, const QString& path) {
    // Something that is there but no key file (a folder, a pipe, a device) is refused in the
    // words a file dropped on the window gets; only a file that has gone leaves the list.
    if (LookAtKeyFilePath(path) == KeyFileReadStatus::CannotOpen) {
        if (RecentFiles* recent = RecentFilesOf(window)) recent->remove(path);
        window.dialogs().inform(
            QString::fromUtf8(kProductName),
            QStringLiteral("Can't open file: ") + QDir::toNativeSeparators(path) +
                QStringLiteral("\r\n\r\nThe file is no longer there. It has been "
                               "removed from the list of recent key files."),
            MessageIcon::Exclamation);
        return;
    }
    OpenKeyFileAt(window, path);
}

void ConnectStartPanel(MainWindow& window, StartPanel& panel, RecentFiles& recent) {
    panel.setRecentFiles(recent.files());
    QObject::connect(&recent, &RecentFiles::changed, &panel,
                     [&panel, &recent] { panel.setRecentFiles(recent.files()); });
    QObject::connect(&panel, &StartPanel::recentFileChosen, &window,
                     [&window](const QString& path) { OpenRecentKeyFile(window, path); });
}

RecentFiles* RecentFilesOf(const MainWindow& window) {
    return window.findChild<RecentFiles*>(QStringLiteral("RecentFiles"),
                                          Qt::FindDirectChildrenOnly);
}

RecentFiles* InstallDesktopHabits(MainWindow& window) {
    if (RecentFiles* done = RecentFilesOf(window)) return done;
    auto* recent = new RecentFiles(&window);

    // File > Recent Key Files, above Exit.
    if (auto* file = window.findChild<QMenu*>(QStringLiteral("mnuFile"))) {
        QAction* exit = window.action(QStringLiteral("mnuFileExit"));
        const QList<QAction*> items = file->actions();
        const qsizetype at = items.indexOf(exit);
        // Before the separator above Exit, in a group of its own.
        QAction* before = at > 0 && items[at - 1]->isSeparator() ? items[at - 1] : exit;
        auto* menu = new QMenu(QStringLiteral("Recent Key &Files"), file);
        menu->setObjectName(QStringLiteral("mnuFileRecentMenu"));
        menu->menuAction()->setObjectName(QStringLiteral("mnuFileRecent"));
        file->insertSeparator(before);
        file->insertMenu(before, menu);
        FillRecentMenu(window, *recent, *menu);
        QObject::connect(recent, &RecentFiles::changed, menu,
                         [&window, recent, menu] { FillRecentMenu(window, *recent, *menu); });
    }

    // A file that became the image's file (Open, Save As, a file dropped) goes first.
    AppState& state = window.state();
    auto last = std::make_shared<QString>(state.KeyFileName());
    QObject::connect(&state, &AppState::stateChanged, recent, [&state, recent, last] {
        const QString name = state.KeyFileName();
        if (name == *last) return;
        *last = name;
        if (name != kUnsavedFileName && QFileInfo(name).isFile()) recent->add(name);
    });

    new KeyFileDrop(window);
    return recent;
}

}  // namespace corvane
