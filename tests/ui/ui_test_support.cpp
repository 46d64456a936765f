// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <memory>

#include "app/ui/settings.h"
#include "keyimage/ui/key_file_commands.h"
#include "link/ui/open_port_window.h"
#include "params/ui/parameter_forms.h"

namespace corvane::test {

// The QTemporaryDir member is built before this body runs, so its folder already exists when every
// user-scope INI store is pointed at it; the folder is removed when the object is destroyed.
IsolatedSettings::IsolatedSettings() {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
}

// Each accessor opens a fresh store through OpenSettings, so it reads whatever the program under
// test last wrote to the file.
QString IsolatedSettings::iniPath() const {
    return OpenSettings()->fileName();
}

// The value is synced at once, so a store the program opens on its own afterwards reads it from
// the file.
void IsolatedSettings::set(const QString& key, const QString& value) {
    auto s = OpenSettings();
    s->setValue(key, value);
    s->sync();
}

QString IsolatedSettings::value(const QString& key) const {
    return OpenSettings()->value(key).toString();
}

bool IsolatedSettings::contains(const QString& key) const {
    return OpenSettings()->contains(key);
}

// The options are filled in before the window is built from state, and the key-image commands are
// installed before NewCommand, so the window starts with a new image under the given model, type
// and special-functions setting.
Shell::Shell(int model, int type, bool specialFunctions) {
    state.options.TargetModel = static_cast<std::int16_t>(model);
    state.options.TargetType = static_cast<std::int16_t>(type);
    state.options.SpecialFunctionsEnabled = specialFunctions;
    window = std::make_unique<MainWindow>(state, dialogs);
    window->prepare();
    window->resize(1100, 800);
    window->show();
    InstallKeyImageCommands(*window);
    NewCommand(*window);
}

// Clearing the modified flag before the reset keeps the window from asking whether to save unsaved
// changes while it is torn down.
Shell::~Shell() {
    // Nothing may ask anything while the test tears the window down.
    state.setBufferModified(false);
    window.reset();
}

// The factory lambda captures by reference and is only used inside showChildWindow; the result is
// cast on the assumption that the window shown under `name` is a FakeForm.
FakeForm* OpenFakeForm(MainWindow& window, const QString& name, bool dirty, WindowKind kind) {
    return static_cast<FakeForm*>(
        window.showChildWindow(name, [&] { return new FakeForm(name, dirty, kind); }));
}

// The path is returned even when the file cannot be opened, so a failed write shows up later as a
// missing or empty file.
QString WriteBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

// Copies all image.size() bytes of the image into a byte array for comparison or writing.
QByteArray Bytes(const KeyImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size()));
}

void AddNotAFileRows() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"pipe", "folder", "device"}) QTest::newRow(kind) << QString(kind);
}

// Any earlier entry is removed first, because mkfifo fails on a path that already exists; a pipe
// gets mode 0600, a folder is made with mkpath, and a device needs nothing made.
QString MakeNotAFile(const QString& kind, const QString& folder) {
    if (kind == QStringLiteral("device")) return QStringLiteral("/dev/null");
    const QString path = QDir(folder).filePath(kind + QStringLiteral(".key"));
    QFile::remove(path);
    const bool made = kind == QStringLiteral("pipe")
                          ? ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0
                          : QDir().mkpath(path);
    return made ? path : QString();
}

// Byte 509 is set before SetBufferCRC, so the check value covers the model byte as well as the
// format byte.
KeyImage ImageWithCrc(std::uint8_t formatVersion, std::uint8_t model) {
    KeyImage image{};
    image[0] = formatVersion;
    image[509] = model;
    SetBufferCRC(image);
    return image;
}

// The marker is queued behind everything already posted, so its arrival proves those events were
// handled; once qWaitFor has seen it, deferred deletions are sent explicitly, so objects given
// deleteLater are gone before the caller checks.
bool ProcessPostedEvents() {
    // Shared, so a marker that comes after a failed wait finds its flag still there.
    auto arrived = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        qApp, [arrived] { *arrived = true; }, Qt::QueuedConnection);
    const bool came = QTest::qWaitFor([&arrived] { return *arrived; }, kWindowWaitMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return came;
}

// The timer has no parent and polls every 10 ms; it stops and deletes itself only once a visible
// modal widget exists, and if none ever appears it keeps polling.
void OnNextModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// timer_ owns the timer, so the timer is destroyed with this object and the lambda's `this` can
// never outlive it. Every 5 ms each visible port window that awaits acknowledgement is recorded,
// then its exit button is clicked.
PortWindowAcknowledger::PortWindowAcknowledger() {
    auto* timer = new QTimer;
    timer_.reset(timer);
    QObject::connect(timer, &QTimer::timeout, [this] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<OpenPortWindow*>(w);
            if (!form || !form->isVisible() || !form->awaitingAcknowledgement()) continue;
            Seen s;
            s.caption = form->windowTitle();
            s.status = form->findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
            auto* button = form->findChild<QPushButton*>(QStringLiteral("cmdExit"));
            s.button = button->text();
            s.checkMark = form->findChild<QLabel*>(QStringLiteral("picCheckMark"))->isVisible();
            s.exclamation = form->findChild<QLabel*>(QStringLiteral("picExclamation"))->isVisible();
            s.geometry = form->frameGeometry();
            seen << s;
            button->click();
        }
    });
    timer->start(5);
}

PortWindowAcknowledger::~PortWindowAcknowledger() = default;

// For example, with kinds {A, B}: after the key is pressed in A, open becomes {B}. If B is then
// missing, "B closed with A" is reported; if A is still there, "A stayed open" is reported.
// Afterwards A is closed through its frame, so the next window starts from a known set of open
// windows.
QStringList CloseChildWindowsByKey(MainWindow& main, const QStringList& kinds,
                                   QKeyCombination key) {
    for (const QString& kind : kinds) {
        if (kind == QLatin1String("frmLog")) {
            main.action(QStringLiteral("mnuParameterCheck"))->trigger();
        } else if (kind == QLatin1String("frmReport")) {
            main.action(QStringLiteral("mnuFileDisplayBuffer"))->trigger();
        } else if (kind == QLatin1String("frmKeyDump")) {
            main.mnuDatakeyBuffer_Click();
        } else {
            OpenParameterForm(main, kind.toStdString());
        }
    }
    QStringList wrong;
    // open holds the kinds that ought to still be open after each key press; it shrinks by one
    // kind per window that was reached.
    QStringList open = kinds;
    for (const QString& kind : kinds) {
        QWidget* child = main.findChildWindow(kind);
        if (!child) {
            wrong << kind + QStringLiteral(" did not open");
            continue;
        }
        main.mdiArea()->setActiveSubWindow(MainWindow::frameOf(child));
        child->setFocus();
        // setFocus may only take effect once the event loop has run, so the wait polls until the
        // focus lies inside the child.
        if (!QTest::qWaitFor(
                [child] {
                    return QApplication::focusWidget() &&
                           child->isAncestorOf(QApplication::focusWidget());
                },
                kWindowWaitMs)) {
            wrong << kind + QStringLiteral(" took no focus");
            continue;
        }
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        open.removeOne(kind);
        // Whether it closed (and nothing else did) is what the loop below reports.
        (void)QTest::qWaitFor([&main, &kind] { return !main.findChildWindow(kind); },
                              kWindowWaitMs);
        for (const QString& name : kinds) {
            if (open.contains(name) != (main.findChildWindow(name) != nullptr))
                wrong << name + (open.contains(name) ? QStringLiteral(" closed with ") + kind
                                                     : QStringLiteral(" stayed open"));
        }
        if (QWidget* left = main.findChildWindow(kind)) MainWindow::frameOf(left)->close();
    }
    return wrong;
}

}  // namespace corvane::test
