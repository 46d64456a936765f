// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/program_start.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/program_options.h"

namespace corvane {

namespace {

// What Qt's platform plugin said before it gave up (e.g. "could not connect to display :9").
QByteArray gPlatformComplaint;
// The handler that was in place before PlatformFailureHandler. Messages outside the platform
// plugin's categories are passed on to it, and CatchPlatformFailure(false) puts it back.
QtMessageHandler gPreviousHandler = nullptr;

// This runs only while CatchPlatformFailure is on. A fatal message ends the process at once with
// status 1, naming the remembered platform complaint or a general reason when none came.
// std::_Exit skips atexit handlers and Qt's own abort.
void PlatformFailureHandler(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    // context.category can be null. It is read as empty, so startsWith below always has text to
    // test.
    const QByteArray category(context.category ? context.category : "");
    if (type == QtFatalMsg) {
        QByteArray reason = gPlatformComplaint.isEmpty()
                                ? QByteArrayLiteral("no Qt platform plugin could be started")
                                : gPlatformComplaint;
        std::fprintf(stderr, "corvane: cannot open the window: %s\n", reason.constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    // Messages in "qt.qpa" categories are not printed. Only the first is kept, so later ones
    // cannot replace the reason the fatal message will quote.
    if (category.startsWith("qt.qpa")) {
        // Kept for the one line above; Qt follows it with a fatal message when it gives up.
        if (gPlatformComplaint.isEmpty()) gPlatformComplaint = message.toLocal8Bit();
        return;
    }
    // Any other message goes where it went before this handler: to the previous handler, or
    // formatted to stderr when there was none.
    if (gPreviousHandler) {
        gPreviousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

// Returns false when stdout cannot be written, for example a closed pipe. Then --help and
// --version end with status 1 instead of 0.
bool WriteOut(const std::string& text) {
    std::cout << text;
    return static_cast<bool>(std::cout.flush());
}

}  // namespace

std::optional<int> AnswerBeforeWindow(int argc, char** argv) {
    // argv[0] is the program path and is skipped. With argc 0 the list is empty instead of
    // starting one past the end.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    switch (EarlyProgramRequest(arguments)) {
        case EarlyRequest::Help:
            return WriteOut(ProgramHelpText()) ? 0 : 1;
        case EarlyRequest::Version:
            return WriteOut(ProgramVersionText()) ? 0 : 1;
        case EarlyRequest::Run:
            break;
    }
    // This is reached only for a normal run. A non-empty message means no display can be reached,
    // and it becomes the program's one line before exit status 1.
    const std::string message =
        NoDisplayMessage(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                         std::getenv("QT_QPA_PLATFORM"), arguments);
    if (!message.empty()) {
        std::cerr << message << std::endl;
        return 1;
    }
    return std::nullopt;
}

void CatchPlatformFailure(bool on) {
    if (on) {
        // Cleared so that a complaint from an earlier period of catching is not reported for a
        // later failure.
        gPlatformComplaint.clear();
        gPreviousHandler = qInstallMessageHandler(PlatformFailureHandler);
    } else {
        // Reinstalls whatever handler was saved when catching was switched on.
        qInstallMessageHandler(gPreviousHandler);
        gPreviousHandler = nullptr;
    }
}

std::optional<int> RefuseUnknownOptions(const QStringList& arguments) {
    std::vector<std::string> list;
    for (const QString& a : arguments) list.push_back(a.toStdString());
    // Only the first unknown option is named. For "--colour --size", both unknown, the message
    // names '--colour' alone.
    const std::vector<std::string> unknown = UnknownLongOptions(list);
    if (unknown.empty()) return std::nullopt;
    std::cerr << "corvane: unknown option '" << unknown.front() << "'\n"
              << "Try 'corvane --help' for more information." << std::endl;
    return 64;
}

}  // namespace corvane
