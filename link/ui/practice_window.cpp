// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ui/practice_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/ui/accessible_kinds.h"
#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/ui/plain_text.h"
#include "keyimage/file_io.h"
#include "link/event_wait.h"
#include "link/install_paths.h"
#include "link/ports.h"
#include "link/ui/key_link.h"

namespace corvane {

namespace {

const QString kSimulatorName = QStringLiteral("corvane-devsim");
const QString kTitle = QStringLiteral("Practice Programmer");

// The practice port is a number above the sixteen of the port settings box, so the box never
// offers it, and one that leads nowhere else: no path of its own in the settings and no device
// behind the default mapping. A real tool is never shadowed, not even while practising.
int ChoosePracticePort() {
    for (int n = 17; n <= 256; ++n) {
        if (PortPathOverride(n).isEmpty() && !QFileInfo::exists(DefaultPortPath(n))) return n;
    }
    return 0;
}

// The simulator's lines are short; anything longer than this without a line break is noise.
constexpr qsizetype kMaxLine = 4096;

QString FaultText(const QString& fault) {
    if (fault == QLatin1String("silent")) return QStringLiteral("no answer");
    if (fault == QLatin1String("crc")) return QStringLiteral("bad check value");
    if (fault == QLatin1String("keyerror")) return QStringLiteral("key error");
    return QStringLiteral("normal");
}

QPushButton* Button(const QString& text, const char* name, const QString& description,
                    QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    button->setAccessibleDescription(description);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// --- the programmer ------------------------------------------------------------------------

PracticeProgrammer::PracticeProgrammer(KeyLink& link) : QObject(&link), link_(link) {
    setObjectName(QStringLiteral("PracticeProgrammer"));
}

PracticeProgrammer::~PracticeProgrammer() {
    // The link is already gone here (this is one of its children): only the process and the
    // window are left to end, and no event loop may run.
    if (process_) {
        process_->disconnect(this);
        if (process_->state() != QProcess::NotRunning) {
            process_->write("quit\n");
            process_->closeWriteChannel();
            if (!process_->waitForFinished(kQuitDeadlineMs)) {
                process_->kill();
                process_->waitForFinished(1000);
            }
        }
    }
    delete window_.data();
}

QString PracticeProgrammer::KeyPath(Family family) {
    const QString name = QString::fromLatin1(FamilyName(family)).toLower();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("corvane/practice-%1.key").arg(name));
}

QString PracticeProgrammer::keyPath() const {
    return KeyPath(link_.state().options.family());
}

QString PracticeProgrammer::DefaultSimulatorProgram() {
    return QDir(RuntimeFolder(kSimulatorName, RuntimeFileKind::Program)).filePath(kSimulatorName);
}

bool PracticeProgrammer::running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

qint64 PracticeProgrammer::processId() const {
    return running() ? process_->processId() : 0;
}

void PracticeProgrammer::fail(const QString& text) {
    link_.dialogs().message(
        {kTitle, text, MessageIcon::Critical, DialogButtons::Ok, DialogAnswer::Ok});
}

void PracticeProgrammer::mnuPortPractice_Click() {
    if (window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
        return;
    }
    if (!start()) return;
    window_ = new PracticeWindow(*this);
    connect(this, &PracticeProgrammer::changed, window_, &PracticeWindow::refresh);
    window_->placeBeside(&link_.window());
    window_->followModalWindow();
    window_->show();
}

bool PracticeProgrammer::ensureKeyFile() {
    const QString path = keyPath();
    if (QFileInfo::exists(path)) return true;
    // The folder's own failure says why (permission denied, a file in the way); the file write
    // after it would only say that the folder does not exist.
    std::error_code made;
    std::filesystem::create_directories(QFileInfo(path).absolutePath().toStdString(), made);
    if (made) {
        fail(QStringLiteral("The practice key could not be made: %1: %2")
                 .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()),
                      QString::fromStdString(made.message())));
        return false;
    }
    const KeyImage& image = link_.state().DefaultBuffer();
    const std::string error =
        WriteOutputFile(path.toStdString(), image.data(), image.size(), NonRegularFiles::Refuse);
    if (error.empty()) return true;
    fail(QStringLiteral("The practice key could not be made: %1")
             .arg(QString::fromStdString(error)));
    return false;
}

bool PracticeProgrammer::start() {
    if (running()) return true;
    if (busy_) return false;
    busy_ = true;
    keyInserted_ = true;
    bool started = ensureKeyFile() && startSimulator();
    if (started) {
        portBefore_ =
            link_.portOpen() && link_.portNumber() != link_.practicePort() ? link_.portNumber() : 0;
        port_ = ChoosePracticePort();
        started = port_ != 0 && openPracticePort();
        if (!started) {
            link_.setPracticePort(0, {});
            endSimulator();
        }
    }
    busy_ = false;
    return started;
}

bool PracticeProgrammer::startSimulator() {
    const QString program = program_.isEmpty() ? DefaultSimulatorProgram() : program_;
    if (!QFileInfo(program).isExecutable()) {
        fail(QStringLiteral("The practice programmer could not be started: %1 was not found.\r\n"
                            "Looked for: %2")
                 .arg(kSimulatorName, QDir::toNativeSeparators(program)));
        return false;
    }
    process_ = new QProcess(this);
    process_->setProgram(program);
    QStringList arguments{QStringLiteral("--key"), keyPath()};
    if (!keyInserted_) arguments << QStringLiteral("--no-key");
    process_->setArguments(arguments);
#ifdef __linux__
    // Should this program die without stopping it, the simulator goes too.
    process_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    connect(process_, &QProcess::readyReadStandardOutput, this, &PracticeProgrammer::onOutput);
    connect(process_, &QProcess::finished, this, &PracticeProgrammer::onFinished);
    connect(process_, &QProcess::errorOccurred, this, [] { events::WakeWaiters(); });
    output_.clear();
    terminal_.clear();
    unplugged_ = false;
    armedFault_.clear();
    process_->start();
    // The simulator names its terminal on its first line once it is ready for a client.
    events::WaitUntil(
        [this] { return !terminal_.isEmpty() || process_->state() == QProcess::NotRunning; },
        kStartDeadlineMs);
    if (!terminal_.isEmpty()) return true;

    QString why =
        process_->error() == QProcess::FailedToStart
            ? process_->errorString()
            : QString::fromLocal8Bit(process_->readAllStandardError().left(kMaxLine)).trimmed();
    if (why.isEmpty()) {
        why =
            QStringLiteral("it named no terminal within %1 seconds.").arg(kStartDeadlineMs / 1000);
    }
    endSimulator();
    fail(QStringLiteral("The practice programmer could not be started: %1").arg(why));
    return false;
}

bool PracticeProgrammer::openPracticePort() {
    // The practice programmer takes the place of whatever port was open.
    link_.tool().close();
    link_.setProgrammerConnected(false);
    link_.setPracticePort(port_, terminal_);
    int n = port_;
    return link_.OpenPort(n) == 0;
}

void PracticeProgrammer::endSimulator() {
    if (!process_) return;
    QProcess* process = process_;
    process_ = nullptr;
    process->disconnect(this);
    connect(process, &QProcess::finished, this, [] { events::WakeWaiters(); });
    if (process->state() != QProcess::NotRunning) {
        process->write("quit\n");
        process->closeWriteChannel();
        if (!events::WaitUntil([process] { return process->state() == QProcess::NotRunning; },
                               kQuitDeadlineMs)) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
    delete process;
    terminal_.clear();
    armedFault_.clear();
}

void PracticeProgrammer::stop() {
    if (busy_) return;
    busy_ = true;
    // Let an exchange on the wire finish, so it ends as it would have, not on a closed port.
    events::WaitUntil([this] { return !link_.busy() && !link_.tool().busy(); }, 30000);
    // The port is closed before the simulator goes, so its end is not taken for a lost tool.
    if (port_ != 0 && link_.portNumber() == port_) {
        link_.closeDevice();
        link_.setProgrammerConnected(false);
        link_.showPortPanel(port_, false);
    }
    link_.setPracticePort(0, {});
    port_ = 0;
    endSimulator();
    if (window_) {
        window_->hide();
        window_->deleteLater();
        window_ = nullptr;
    }
    busy_ = false;
    // The practice took the place of the port that was open: that port comes back, through
    // the port window as when it was chosen.
    const int before = std::exchange(portBefore_, 0);
    if (before != 0 && !exiting_) {
        int n = before;
        link_.OpenPort(n);
    }
}

void PracticeProgrammer::stopForExit() {
    exiting_ = true;
    stop();
}

void PracticeProgrammer::send(const QByteArray& line) {
    if (running()) process_->write(line + '\n');
}

void PracticeProgrammer::insertKey() {
    send("insert");
}

void PracticeProgrammer::removeKey() {
    send("remove");
}

void PracticeProgrammer::unplug() {
    send("unplug");
}

void PracticeProgrammer::failNextAnswer(Fault fault) {
    switch (fault) {
        case Fault::Silent:
            send("fail silent");
            break;
        case Fault::BadCheckValue:
            send("fail crc");
            break;
        case Fault::KeyError:
            send("fail keyerror");
            break;
    }
}

bool PracticeProgrammer::plugIn() {
    if (busy_ || port_ == 0) return false;
    busy_ = true;
    // A simulator cannot bring back a terminal it has closed: a fresh one takes its place, on
    // the same key, with the key in or out as it was.
    endSimulator();
    bool plugged = startSimulator();
    if (plugged && QApplication::activeModalWidget()) {
        // The program is asking about the lost tool: its Retry opens the port again, which
        // now leads to the fresh terminal, as with a real tool plugged back in before Retry.
        link_.setPracticePort(port_, terminal_);
    } else if (plugged) {
        plugged = openPracticePort();
    }
    busy_ = false;
    emit changed();
    return plugged;
}

void PracticeProgrammer::onOutput() {
    output_ += process_->readAllStandardOutput();
    qsizetype newline;
    while ((newline = output_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(output_.left(newline)).trimmed();
        output_.remove(0, newline + 1);
        onLine(line);
    }
    if (output_.size() > kMaxLine) output_.clear();
}

void PracticeProgrammer::onLine(const QString& line) {
    static const QString kArmed = QStringLiteral("next answer fails: ");
    static const QString kUsed = QStringLiteral("fault used: ");
    if (terminal_.isEmpty()) {
        terminal_ = line;
    } else if (line == QLatin1String("inserted")) {
        keyInserted_ = true;
    } else if (line == QLatin1String("removed")) {
        keyInserted_ = false;
    } else if (line == QLatin1String("unplugged")) {
        unplugged_ = true;
    } else if (line.startsWith(kArmed)) {
        armedFault_ = line.mid(kArmed.size());
    } else if (line.startsWith(kUsed)) {
        armedFault_.clear();
    }
    emit changed();
    events::WakeWaiters();
}

void PracticeProgrammer::onFinished() {
    // The simulator ended on its own: to the program that is a tool whose cable came out.
    unplugged_ = true;
    armedFault_.clear();
    emit changed();
    events::WakeWaiters();
}

// --- the window --------------------------------------------------------------------------------

PracticeWindow::PracticeWindow(PracticeProgrammer& programmer)
    // No parent widget: production mode's window must not block this one, since keys go in and
    // out here. The window system still learns that the main window owns it.
    : QWidget(nullptr,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      programmer_(programmer) {
    setObjectName(QStringLiteral("frmPractice"));
    ExposeAsWindow(this);
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Shown again when its owner changes: the modal window keeps the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &PracticeWindow::followModalWindow);

    lblKey_ = MakePlainLabel(new QLabel(this));
    lblKey_->setObjectName(QStringLiteral("lblKey"));
    lblKey_->setAccessibleDescription(QStringLiteral("Where the practice key is"));

    cmdInsertKey_ =
        Button(QStringLiteral("&Insert Key"), "cmdInsertKey",
               QStringLiteral("Puts the practice key into the practice programmer"), this);
    cmdRemoveKey_ =
        Button(QStringLiteral("&Remove Key"), "cmdRemoveKey",
               QStringLiteral("Takes the practice key out of the practice programmer"), this);
    cmdUnplug_ = Button(QStringLiteral("&Unplug"), "cmdUnplug",
                        QStringLiteral("Pulls or plugs in the practice programmer's cable"), this);
    connect(cmdInsertKey_, &QPushButton::clicked, &programmer_, &PracticeProgrammer::insertKey);
    connect(cmdRemoveKey_, &QPushButton::clicked, &programmer_, &PracticeProgrammer::removeKey);
    connect(cmdUnplug_, &QPushButton::clicked, this, [this] {
        if (programmer_.unplugged()) {
            programmer_.plugIn();
        } else {
            programmer_.unplug();
        }
    });

    auto* fraFail = new QGroupBox(QStringLiteral("Fail Next Answer"), this);
    fraFail->setObjectName(QStringLiteral("fraFailNext"));
    fraFail->setAccessibleDescription(
        QStringLiteral("Spoils the practice programmer's next answer to a key read or write"));
    cmdFailSilent_ = Button(QStringLiteral("&Silent"), "cmdFailSilent",
                            QStringLiteral("The next read or write answer does not come"), fraFail);
    cmdFailCrc_ =
        Button(QStringLiteral("&Bad Check Value"), "cmdFailCrc",
               QStringLiteral("The next read or write answer has a wrong check value"), fraFail);
    cmdFailKeyError_ = Button(QStringLiteral("&Key Error"), "cmdFailKeyError",
                              QStringLiteral("The key fails the next read or write"), fraFail);
    using Fault = PracticeProgrammer::Fault;
    connect(cmdFailSilent_, &QPushButton::clicked, this,
            [this] { programmer_.failNextAnswer(Fault::Silent); });
    connect(cmdFailCrc_, &QPushButton::clicked, this,
            [this] { programmer_.failNextAnswer(Fault::BadCheckValue); });
    connect(cmdFailKeyError_, &QPushButton::clicked, this,
            [this] { programmer_.failNextAnswer(Fault::KeyError); });
    lblFault_ = MakePlainLabel(new QLabel(fraFail));
    lblFault_->setObjectName(QStringLiteral("lblFault"));
    lblFault_->setAccessibleDescription(QStringLiteral("The fault waiting for the next answer"));
    auto* failButtons = new QHBoxLayout;
    failButtons->addWidget(cmdFailSilent_);
    failButtons->addWidget(cmdFailCrc_);
    failButtons->addWidget(cmdFailKeyError_);
    auto* failLayout = new QVBoxLayout(fraFail);
    failLayout->addLayout(failButtons);
    failLayout->addWidget(lblFault_);

    auto* lblKeyFile = MakePlainLabel(new QLabel(
        QStringLiteral("Key file: %1").arg(QDir::toNativeSeparators(programmer_.keyPath())), this));
    lblKeyFile->setObjectName(QStringLiteral("lblKeyFile"));
    lblKeyFile->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* cmdClose = Button(QStringLiteral("&Close"), "cmdClose",
                            QStringLiteral("Stops the practice programmer"), this);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    auto* keyButtons = new QHBoxLayout;
    keyButtons->addWidget(cmdInsertKey_);
    keyButtons->addWidget(cmdRemoveKey_);
    keyButtons->addWidget(cmdUnplug_);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblKey_);
    layout->addLayout(keyButtons);
    layout->addWidget(fraFail);
    layout->addWidget(lblKeyFile);
    layout->addLayout(closeRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    refresh();
}

void PracticeWindow::refresh() {
    const bool unplugged = programmer_.unplugged();
    const bool inserted = programmer_.keyInserted();
    lblKey_->setText(unplugged  ? QStringLiteral("The practice programmer is unplugged.")
                     : inserted ? QStringLiteral("The practice key is in the programmer.")
                                : QStringLiteral("The practice key is out of the programmer."));
    cmdInsertKey_->setEnabled(!unplugged && !inserted);
    cmdRemoveKey_->setEnabled(!unplugged && inserted);
    cmdUnplug_->setText(unplugged ? QStringLiteral("&Plug In") : QStringLiteral("&Unplug"));
    cmdUnplug_->setAccessibleName(QString(cmdUnplug_->text()).remove(QLatin1Char('&')));
    for (QPushButton* button : {cmdFailSilent_, cmdFailCrc_, cmdFailKeyError_}) {
        button->setEnabled(!unplugged);
    }
    lblFault_->setText(
        QStringLiteral("Next read or write answer: %1").arg(FaultText(programmer_.armedFault())));
}

void PracticeWindow::followModalWindow() {
    // A modal window blocks the windows its owner owns: a window that waits for what is done
    // here owns this one while it is open. That is production mode's window, which waits for
    // keys, and while the cable is pulled the question about the lost tool, whose Retry waits
    // for Plug In. Every other message box and dialog stands above this window.
    QWidget* over = &programmer_.link().window();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != this && top->isVisible() && top->windowModality() == Qt::WindowModal) {
            over = top;
        }
    }
    if (QWidget* modal = QApplication::activeModalWidget();
        modal && programmer_.unplugged() && modal->window() != this) {
        over = modal->window();
    }
    over->winId();
    winId();
    QWindow* handle = windowHandle();
    QWindow* target = over->windowHandle();
    if (!handle || !target || handle->transientParent() == target) return;
    handle->setTransientParent(target);
    // The window system learns of a new owner only when the window is shown again.
    if (isVisible()) {
        const QPoint at = pos();
        hide();
        show();
        move(at);
    }
}

void PracticeWindow::placeBeside(const QWidget* mainWindow) {
    adjustSize();
    if (!mainWindow) return;
    const QRect frame = mainWindow->frameGeometry();
    // The manager's frame around this window is not known before it is shown: that of the main
    // window stands in for it.
    const int frameWidth = width() + (frame.width() - mainWindow->width());
    QPoint at(frame.right() + 1, frame.top() + 120);
    if (const QScreen* screen = mainWindow->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() + frameWidth - 1 > area.right()) {
            at.setX(frame.left() - frameWidth >= area.left() ? frame.left() - frameWidth
                                                             : area.right() - frameWidth + 1);
        }
        at.setX(std::max(at.x(), area.left()));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
}

void PracticeWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    programmer_.stop();
}

// --- plugging in ------------------------------------------------------------------------------

PracticeProgrammer* InstallPracticeProgrammer(KeyLink& link) {
    auto* programmer = new PracticeProgrammer(link);
    MainWindow& window = link.window();
    if (auto* portMenu = window.findChild<QMenu*>(QStringLiteral("mnuPortMenu"))) {
        portMenu->addSeparator();
        QAction* practice = portMenu->addAction(QStringLiteral("&Practice Programmer"));
        practice->setObjectName(QStringLiteral("mnuPortPractice"));
        QObject::connect(practice, &QAction::triggered, programmer,
                         &PracticeProgrammer::mnuPortPractice_Click);
    }
    QObject::connect(&window, &MainWindow::exiting, programmer, &PracticeProgrammer::stopForExit);
    return programmer;
}

PracticeProgrammer* FindPracticeProgrammer(const KeyLink& link) {
    return link.findChild<PracticeProgrammer*>(QStringLiteral("PracticeProgrammer"),
                                               Qt::FindDirectChildrenOnly);
}

}  // namespace corvane
