// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QKeyCombination>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

#include "app/ui/app_state.h"
#include "app/ui/main_window.h"
#include "app/ui/scripted_dialogs.h"
#include "app/ui/window_contract.h"
#include "keyimage/key_image.h"

namespace corvane::test {

// The longest a window test waits for what the program does in its own time (a timer, the
// simulator's answer, a menu coming up, a database's reply). A wait ends as soon as its
// condition holds, so the bound only matters when the program fails; it is generous because
// a loaded machine must not turn a slow answer into a failure.
inline constexpr int kWindowWaitMs = 20000;
// The same for a job over tens of thousands of history rows.
inline constexpr int kLongJobWaitMs = 3 * kWindowWaitMs;

// Returns once the event loop has handled everything posted to it before the call (queued
// signals, zero timers, deferred deletions): a marker posted behind them has come through.
// After it, a check that nothing more happened means something, where after a fixed wait it
// would only be a guess. False when the marker did not come within kWindowWaitMs.
[[nodiscard]] bool ProcessPostedEvents();

// Points the settings store at a fresh folder for as long as it lives.
class IsolatedSettings {
  public:
    IsolatedSettings();
    QString iniPath() const;
    void set(const QString& key, const QString& value);
    QString value(const QString& key) const;
    bool contains(const QString& key) const;

  private:
    QTemporaryDir dir_;
};

// A prepared and shown main window with a new image, built without the start-up sequence.
struct Shell {
    AppState state;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;

    explicit Shell(int model, int type = 1, bool specialFunctions = false);
    ~Shell();
};

// A child window that answers the window contract as a test tells it to.
class FakeForm : public QWidget, public WindowContract {
  public:
    FakeForm(const QString& name, bool dirty = false, WindowKind kind = WindowKind::Form)
        : dirty(dirty), kind(kind) {
        setObjectName(name);
        setWindowTitle(name);
        resize(200, 120);
    }
    bool FormDirty() const override { return dirty; }
    void RefreshForm() override { ++refreshed; }
    WindowKind Kind() const override { return kind; }
    bool dirty;
    WindowKind kind;
    int refreshed = 0;
};
FakeForm* OpenFakeForm(MainWindow& window, const QString& name, bool dirty = false,
                       WindowKind kind = WindowKind::Form);

QString WriteBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
QByteArray Bytes(const KeyImage& image);
// A data column "kind" with the rows "pipe", "folder" and "device": things at a path that are
// no key file.
void AddNotAFileRows();
// Something of that kind at a path, made in `folder` where it has to be made (a device is
// /dev/null); the path, or "" when it could not be made.
QString MakeNotAFile(const QString& kind, const QString& folder);
// The first 510 bytes as given (the rest 0) with a valid check value.
KeyImage ImageWithCrc(std::uint8_t formatVersion, std::uint8_t model = 0);

// Opens a child window of each kind named (a parameter form by its name, "frmLog" the check
// log, "frmReport" the buffer report, "frmKeyDump" the hex view), then makes each the active
// one in turn and presses `key` in its focused control, as a user would. Returns what went
// wrong: a window that stayed open, or another that closed with it. The main window must be
// shown and active, with its forms and report commands installed.
QStringList CloseChildWindowsByKey(MainWindow& main, const QStringList& kinds, QKeyCombination key);

// Drives the next modal dialog that opens: calls act on it once it is shown.
void OnNextModal(std::function<void(QWidget*)> act);

// Presses the button of every port window (frmOpenPort) once it shows its outcome, as a user
// would, and keeps what each one showed.
class PortWindowAcknowledger {
  public:
    struct Seen {
        QString caption;
        QString status;
        QString button;
        bool checkMark = false;
        bool exclamation = false;
        QRect geometry;
    };
    PortWindowAcknowledger();
    ~PortWindowAcknowledger();
    PortWindowAcknowledger(const PortWindowAcknowledger&) = delete;
    PortWindowAcknowledger& operator=(const PortWindowAcknowledger&) = delete;
    QList<Seen> seen;

  private:
    std::unique_ptr<QObject> timer_;
};

}  // namespace corvane::test
