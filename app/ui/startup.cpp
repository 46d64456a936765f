// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTimer>

#include "agency/ui/agency_sync.h"
#include "app/command_line.h"
#include "app/targets.h"
#include "app/ui/about_dialog.h"
#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/help_topics.h"
#include "app/ui/main_window.h"
#include "app/ui/program_start.h"
#include "app/ui/settings.h"
#include "app/ui/splash_window.h"
#include "app/ui/start_panel.h"
#include "app/ui/target_dialog.h"
#include "app/version.h"
#include "history/ui/key_history.h"
#include "keyimage/ui/desktop_habits.h"
#include "keyimage/ui/key_file_commands.h"
#include "link/install_paths.h"
#include "link/ui/key_link.h"
#include "params/ui/list_and_grid_keys.h"
#include "params/ui/parameter_forms.h"
#include "reports/ui/report_commands.h"
#include "wizard/ui/wizard_commands.h"

namespace corvane {

QString CommandLineText(const QStringList& arguments) {
    return arguments.join(QLatin1Char(' '));
}

namespace {

void ApplyCommandLine(const CommandLineOptions& cl, RunOptions& o, Dialogs& dialogs) {
    if (!cl.settings.empty()) {
        auto settings = OpenSettings();
        for (const SettingWrite& w : cl.settings) {
            settings->setValue(QString::fromStdString(w.section + "/" + w.name),
                               QString::fromStdString(w.value));
        }
        settings->sync();
    }
    if (cl.target) {
        o.TargetModel = cl.target->model;
        o.TargetType = cl.target->type;
    }
    o.SpecialFunctionsEnabled = cl.specialFunctions;
    o.UseProgrammingTool = cl.useProgrammingTool;
    o.PortGiven = cl.portGiven;
    if (cl.portGiven) o.PortNumber = cl.portNumber;
    if (cl.phasePedLabels) o.PhasePedLabels = *cl.phasePedLabels;
    if (cl.chMax) o.ChMax = *cl.chMax;
    for (const UserMessage& m : cl.messages) dialogs.show(m);
}

}  // namespace

std::unique_ptr<MainWindow> RunStartup(const QString& commandLine, AppState& state,
                                       Dialogs& dialogs, const StartupOptions& options) {
    // Run-wide values start from their initial values; the command line may change them.
    state.options = RunOptions{};
    RunOptions& o = state.options;
    const CommandLineOptions cl = ParseCommandLine(commandLine.toStdString());
    ApplyCommandLine(cl, o, dialogs);

    // The target comes from the settings, else from the target dialog.
    if (!cl.validTarget) {
        const int model =
            ReadNumberSetting(QStringLiteral("target"), QStringLiteral("model")).value_or(0);
        if (model != 0) {
            o.TargetModel = static_cast<std::int16_t>(model);
            o.TargetType = static_cast<std::int16_t>(
                ReadNumberSetting(QStringLiteral("target"), QStringLiteral("type")).value_or(1));
        } else {
            TargetDialog dialog(o.TargetModel);
            dialog.centreOver(nullptr);
            const bool ok = options.runTargetDialog
                                ? options.runTargetDialog(dialog)
                                : (dialog.exec() == QDialog::Accepted && dialog.confirmed());
            if (ok) {
                const TargetId id = dialog.selection();
                o.TargetModel = id.model;
                o.TargetType = id.type;
            } else {
                o.TargetModel = 0;
                o.TargetType = 0;
            }
        }
    }

    // The channel-label style as stored.
    o.PhasePedLabels =
        ReadSetting(QStringLiteral("display"), QStringLiteral("ch_mode")) == QLatin1String("phped");

    const QString makerFile = options.makerFile.isEmpty()
                                  ? RuntimeDataPath(QStringLiteral("maker.ini"))
                                  : options.makerFile;
    const MakerInfo maker = LoadMakerInfo(makerFile);

    // The splash window.
    SplashWindow splash(QString::fromStdString(TargetName(o.TargetModel, o.TargetType)),
                        QString::fromStdString(maker.name), options.splashMs);
    splash.centreOnScreen();
    splash.show();
    splash.repaint();
    splash.startTimer();
    // Until the main window shows, every window and message belongs to the splash window, so
    // that a window manager stacks it above the splash (the port window, the dialogs' boxes).
    auto* desktopDialogs = dynamic_cast<DesktopDialogs*>(&dialogs);
    QWidget* const dialogOwner = desktopDialogs ? desktopDialogs->parent() : nullptr;
    if (desktopDialogs) desktopDialogs->setParent(&splash);

    // The main window, prepared but hidden.
    auto window = std::make_unique<MainWindow>(state, dialogs);
    window->setMaker(maker);
    window->prepare();
    InstallKeyImageCommands(*window);
    InstallReportCommands(*window);
    InstallParameterForms(*window);
    InstallWizard(*window);
    InstallHelpKeys(*window);
    ConnectStartPanel(*window, *InstallStartPanel(*window), *InstallDesktopHabits(*window));
    KeyLink* link = InstallKeyOperations(*window);
    InstallKeyHistory(*window);
    InstallAgencyRecord(*window);
    if (options.configureLink) options.configureLink(*link);

    // The splash stays up for its first wait.
    splash.waitForTimer();

    // The programmer's port, from the command line or the settings; 0 opens none.
    link->GetUsbPort();
    if (!o.PortGiven) {
        o.PortNumber = static_cast<std::int16_t>(
            ReadNumberSetting(QStringLiteral("port"), QStringLiteral("portnum")).value_or(0));
    }
    link->setProgrammerConnected(false);
    if (o.PortNumber != 0) {
        int n = o.PortNumber;
        const QRect s = splash.frameGeometry();
        link->OpenPort(
            n,
            [s](const QSize& size) {
                return QPoint(s.x() + (s.width() - size.width()) / 2, s.y() + s.height() / 2);
            },
            &splash);
        // Without its reader the program cannot work on keys at all: acknowledging that ends it.
        if (!o.UseProgrammingTool && !state.ProgrammerConnected) {
            if (desktopDialogs) desktopDialogs->setParent(dialogOwner);
            splash.close();
            return nullptr;
        }
    }

    // The splash's second wait.
    splash.startTimer();
    splash.waitForTimer();

    // The main window with a new image. It is shown before the splash goes so that the
    // program never has no window at all.
    window->showMaximized();
    if (desktopDialogs) desktopDialogs->setParent(dialogOwner ? dialogOwner : window.get());
    splash.close();
    // A run without a target starts with no image rather than one that belongs to no monitor.
    if (o.family() != Family::None) window->mnuFileNew_Click();
    window->keyPresentTimer()->start();
    return window;
}

int RunProgram(int argc, char** argv) {
    if (const std::optional<int> status = AnswerBeforeWindow(argc, argv)) return *status;
    CatchPlatformFailure(true);
    QApplication app(argc, argv);
    CatchPlatformFailure(false);
    QApplication::setApplicationName(QString::fromUtf8(kProductName));
    QApplication::setOrganizationName(QString::fromUtf8(kProductName));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallListAndGridKeys();

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (const std::optional<int> status = RefuseUnknownOptions(args)) return *status;
    AppState state;
    DesktopDialogs dialogs;
    std::unique_ptr<MainWindow> window = RunStartup(CommandLineText(args), state, dialogs);
    if (!window) return 1;
    dialogs.setParent(window.get());
    QObject::connect(window.get(), &MainWindow::exiting, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}

}  // namespace corvane
