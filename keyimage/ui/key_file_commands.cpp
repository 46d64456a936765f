// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyimage/ui/key_file_commands.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/file_save.h"
#include "app/ui/main_window.h"
#include "app/ui/wait.h"
#include "app/version.h"
#include "keyimage/defaults.h"
#include "keyimage/ui/checksum_dialog.h"
#include "keyimage/ui/hex_dump_window.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

// Built once, during static initialisation, from the product name.
const QString kProduct = QString::fromUtf8(kProductName);

// The layout is statement, CR LF, consequence, a blank line, then the question.
QString LossQuestion(const char* statement, const char* consequence, const char* question) {
    return QString::fromLatin1(statement) + QStringLiteral("\r\n") +
           QString::fromLatin1(consequence) + QStringLiteral("\r\n\r\n") +
           QString::fromLatin1(question);
}

// The two questions before the image is replaced; false when the user keeps what there is.
bool ConfirmReplace(MainWindow& window, const char* consequence, const char* question) {
    // Unsaved form edits are asked about before unsaved buffer changes. A No to either stops the
    // command, and when nothing is modified no question is asked and true is returned.
    if (window.anyFormDirty() &&
        !window.dialogs().askYesNo(
            window.windowTitle(),
            LossQuestion("Form parameters have been modified.", consequence, question))) {
        return false;
    }
    if (window.state().BufferModified() &&
        !window.dialogs().askYesNo(window.windowTitle(),
                                   LossQuestion("The Data Key buffer contents have been modified "
                                                "but not written to a key.",
                                                consequence, question))) {
        return false;
    }
    return true;
}

// A relative path is resolved against the current directory before native separators are applied.
QString ShownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

void LoadKeyFile(MainWindow& window, const QString& chosen);

// The warnings Open shows about an image's identification block.
void ShowHeaderWarnings(MainWindow& window, const KeyImage& image) {
    const AppState& state = window.state();
    const HeaderCheckResult check =
        CheckImageHeader(image, state.options.TargetModel, false, state.AppBufferValid(),
                         {kVersionMajor, kVersionMinor, window.maker().webAddress});
    // Each message from the header check is shown in the order it was returned.
    for (const UserMessage& m : check.messages) window.dialogs().show(m);
}

}  // namespace

// The lambdas capture the window by reference, so each command acts on the window it was installed
// in.
void InstallKeyImageCommands(MainWindow& window) {
    window.setCommand(QStringLiteral("mnuFileNew"), [&window] { NewCommand(window); });
    window.setCommand(QStringLiteral("mnuFileOpen"), [&window] { OpenKeyFileCommand(window); });
    window.setCommand(QStringLiteral("mnuFileKeySave"), [&window] { SaveKeyFileCommand(window); });
    window.setCommand(QStringLiteral("mnuFileKeySaveAs"),
                      [&window] { SaveKeyFileAsCommand(window); });
    window.setCommand(QStringLiteral("mnuDatakeyBuffer"), [&window] { ShowHexDumpWindow(window); });
    window.setCommand(QStringLiteral("mnuFileCRC"), [&window] { ShowChecksumDialog(window); });
}

void NewCommand(MainWindow& window) {
    if (!ConfirmReplace(window, "Starting a New buffer will cause changes to be lost.",
                        "Continue with New?")) {
        return;
    }
    // Unlike NewBuffer below, this replaces the image with the default buffer as it stands,
    // without starting from the current image.
    window.replaceImage(window.state().DefaultBuffer(), ImageOrigin::unsaved());
}

bool NewBuffer(MainWindow& window, bool wizard) {
    // The command is refused as soon as any child window is something other than a buffer view.
    // Buffer views such as the hex dump may stay open, because they follow image changes.
    for (QWidget* child : window.childWindows()) {
        if (KindOf(child) != WindowKind::BufferView) return false;
    }
    const AppState& state = window.state();
    KeyImage image = state.KeyBuffer();
    NewBuffer(image, state.DefaultBuffer(), state.options.TargetModel, wizard);
    window.replaceImage(image, ImageOrigin::unsaved());
    return true;
}

namespace {

// What a path that is no regular file is, in a word the message can use.
QString KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("folder");
    if (S_ISFIFO(mode)) return QStringLiteral("pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("device");
    if (S_ISSOCK(mode)) return QStringLiteral("socket");
    return QStringLiteral("special file");
}

}  // namespace

KeyFileReadStatus LookAtKeyFilePath(const QString& path, QString* kind) {
    struct stat info {};
    // Any stat failure, such as a missing file, no permission or a bad name, gives CannotOpen, and
    // OpenRecentKeyFile reads that as a file that has gone. stat follows symbolic links, so a link
    // to a regular file passes.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return KeyFileReadStatus::CannotOpen;
    }
    if (!S_ISREG(info.st_mode)) {
        // kind is optional and is written only for NotAFile.
        if (kind) *kind = KindOf(info.st_mode);
        return KeyFileReadStatus::NotAFile;
    }
    return KeyFileReadStatus::Ok;
}

KeyFileReadStatus ReadKeyFile(const QString& path, KeyImage& image, QString* kind) {
    if (const KeyFileReadStatus seen = LookAtKeyFilePath(path, kind);
        seen != KeyFileReadStatus::Ok) {
        return seen;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // Opened without waiting, and looked at again once open: a path that became a pipe since
    // the look above must not block the window.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return KeyFileReadStatus::CannotOpen;
    // If fstat itself fails, info stays zeroed, and KindOf(0) names it a "special file".
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (kind) *kind = KindOf(info.st_mode);
        ::close(fd);
        return KeyFileReadStatus::NotAFile;
    }
    QFile file;
    // With AutoCloseHandle the QFile owns the descriptor and closes it. If the open fails,
    // ownership never passed, so the descriptor is closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return KeyFileReadStatus::CannotOpen;
    }
    // At most kKeySize bytes are read, so bytes past that are ignored, and a shorter file gives
    // TooShort.
    const QByteArray bytes = file.read(static_cast<qint64>(kKeySize));
    if (bytes.size() != static_cast<qsizetype>(kKeySize)) return KeyFileReadStatus::TooShort;
    // image is written only on success, so on any failure the caller's image is left as it was.
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return KeyFileReadStatus::Ok;
}

void OpenKeyFileCommand(MainWindow& window) {
    if (!ConfirmReplace(window, "Opening a new file will cause changes to be lost.",
                        "Continue opening file?")) {
        return;
    }
    AppState& state = window.state();
    Dialogs& dialogs = window.dialogs();
    const FileRequest request =
        FileRequest::toOpen(QStringLiteral("Open"), QStringLiteral("*.key"),
                            QStringLiteral("Data Key Files (*.key)|*.key|All Files (*.*)|*.*"));
    // The file chooser starts from the current file name. A cancelled chooser returns "", which
    // LoadKeyFile turns into clearing the check flag only.
    LoadKeyFile(window, dialogs.chooseFile(request, state.KeyFileName()));
}

// false means only that the user declined. A load that fails after confirmation still returns
// true.
bool OpenKeyFileAt(MainWindow& window, const QString& chosen) {
    if (!ConfirmReplace(window, "Opening a new file will cause changes to be lost.",
                        "Continue opening file?")) {
        return false;
    }
    LoadKeyFile(window, chosen);
    return true;
}

namespace {

// The file read into the image, with Open's messages; "" (cancelled) changes only the
// checked flag, as Open always does.
void LoadKeyFile(MainWindow& window, const QString& chosen) {
    AppState& state = window.state();
    Dialogs& dialogs = window.dialogs();
    if (!chosen.isEmpty()) {
        const QString path = ShownPath(chosen);
        KeyImage image{};
        KeyFileReadStatus status;
        QString kind;
        {
            // BusyCursor is scoped to the read, so the normal cursor is back before any message
            // box appears.
            BusyCursor busy;
            status = ReadKeyFile(chosen, image, &kind);
        }
        if (status == KeyFileReadStatus::NotAFile) {
            dialogs.inform(kProduct,
                           QStringLiteral("Can't open file: ") + path +
                               QStringLiteral("\r\n\r\nThis is a ") + kind +
                               QStringLiteral(", not a key file."),
                           MessageIcon::Exclamation);
        } else if (status == KeyFileReadStatus::CannotOpen) {
            dialogs.inform(kProduct, QStringLiteral("Can't open file: ") + path);
        } else if (status == KeyFileReadStatus::TooShort) {
            dialogs.inform(kProduct, QStringLiteral("Invalid File Format(2): ") + path);
        } else if (!CheckBufferCRC(image)) {
            dialogs.inform(QStringLiteral("File Read Error"),
                           QStringLiteral("Read File Data Error: Invalid Data Check Value"),
                           MessageIcon::Exclamation);
        } else {
            // The absolute shown path becomes the image's origin, and the header warnings are
            // shown only once the image has been replaced.
            window.replaceImage(image, ImageOrigin::file(path));
            ShowHeaderWarnings(window, image);
        }
    }
    // Whatever came of it, the check is to be done again.
    state.setParameterCheckDone(false);
}

}  // namespace

bool OpenImageAsNew(MainWindow& window, const KeyImage& image) {
    if (!ConfirmReplace(window, "Opening a new file will cause changes to be lost.",
                        "Continue opening file?")) {
        return false;
    }
    // An unsaved origin means a later Save goes through Save As.
    window.replaceImage(image, ImageOrigin::unsaved());
    ShowHeaderWarnings(window, image);
    return true;
}

bool WriteKeyFile(Dialogs& dialogs, const KeyImage& image, const QString& path) {
    // The whole image is handed over as one byte array, and the result is SaveFileBytes' success.
    return SaveFileBytes(dialogs, path,
                         QByteArray(reinterpret_cast<const char*>(image.data()),
                                    static_cast<qsizetype>(image.size())));
}

void SaveKeyFileCommand(MainWindow& window) {
    AppState& state = window.state();
    // An image that has never had a file name is routed to Save As.
    if (state.KeyFileName() == kUnsavedFileName) {
        SaveKeyFileAsCommand(window);
        return;
    }
    if (WriteKeyFile(window.dialogs(), state.KeyBuffer(), state.KeyFileName())) {
        // The modified flag is cleared only when the write succeeded.
        state.setBufferModified(false);
    }
}

QString AskKeyFileToSave(Dialogs& dialogs, const QString& current) {
    const QString chosen = dialogs.chooseFile(
        FileRequest::toSave(QStringLiteral("Save Key As"), QStringLiteral("*.key"),
                            QStringLiteral("Key Files (*.key)|*.key|All Files (*.*)|*.*")),
        current);
    // A cancelled chooser gives an empty string, and any chosen path comes back absolute with
    // native separators.
    return chosen.isEmpty() ? QString() : ShownPath(chosen);
}

bool SaveKeyFileAsCommand(MainWindow& window) {
    AppState& state = window.state();
    const QString path = AskKeyFileToSave(window.dialogs(), state.KeyFileName());
    if (path.isEmpty()) return false;
    if (!WriteKeyFile(window.dialogs(), state.KeyBuffer(), path)) return false;
    // These flags change only after a successful write, so a failed or cancelled Save As leaves
    // both the modified flag and the file name as they were.
    state.setBufferModified(false);
    state.setKeyFileName(path);
    return true;
}

}  // namespace corvane
