#include "keyimage/ui/key_file_commands.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"
#include "app/version.h"

namespace corvane {

namespace {

const QString kProduct = QString::fromUtf8(kProductName);

// The hourglass for the length of a file operation.
class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QString LossQuestion(const char* statement, const char* consequence, const char* question) {
    return QString::fromLatin1(statement) + QStringLiteral("\r\n") +
           QString::fromLatin1(consequence) + QStringLiteral("\r\n\r\n") +
           QString::fromLatin1(question);
}

// The two questions before the image is replaced; false when the user keeps what there is.
bool ConfirmReplace(MainWindow& window, const char* consequence, const char* question) {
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

QString ShownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

}  // namespace

void NewCommand(MainWindow& window) {
    if (!ConfirmReplace(window, "Starting a New buffer will cause changes to be lost.",
                        "Continue with New?")) {
        return;
    }
    AppState& state = window.state();
    state.setKeyBuffer(state.DefaultBuffer());
    state.setKeyFileName(kUnsavedFileName);
    window.setCaptionForName(kUnsavedFileName);
    window.refreshAllForms();
    state.setBufferModified(false);
    state.setParameterCheckDone(false);
}

KeyFileReadStatus ReadKeyFile(const QString& path, KeyImage& image) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return KeyFileReadStatus::CannotOpen;
    const QByteArray bytes = file.read(static_cast<qint64>(kKeySize));
    if (bytes.size() != static_cast<qsizetype>(kKeySize)) return KeyFileReadStatus::TooShort;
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
    const QString chosen = dialogs.fileName(
        {FileRequest::Kind::Open, QStringLiteral("Open"), QStringLiteral("*.key"),
         QStringLiteral("Data Key Files (*.key)|*.key|All Files (*.*)|*.*"), false});
    if (!chosen.isEmpty()) {
        const QString path = ShownPath(chosen);
        KeyImage image{};
        KeyFileReadStatus status;
        {
            BusyCursor busy;
            status = ReadKeyFile(chosen, image);
        }
        if (status == KeyFileReadStatus::CannotOpen) {
            dialogs.inform(kProduct, QStringLiteral("Can't open file: ") + path);
        } else if (status == KeyFileReadStatus::TooShort) {
            dialogs.inform(kProduct, QStringLiteral("Invalid File Format(2): ") + path);
        } else if (!CheckBufferCRC(image)) {
            dialogs.inform(QStringLiteral("File Read Error"),
                           QStringLiteral("Read File Data Error: Invalid Data Check Value"),
                           MessageIcon::Exclamation);
        } else {
            state.setKeyBuffer(image);
            window.setCaptionPath(path);
            const HeaderCheckResult check =
                CheckImageHeader(image, state.options.TargetModel, false, state.AppBufferValid(),
                                 {kVersionMajor, kVersionMinor, window.maker().webAddress});
            for (const UserMessage& m : check.messages) dialogs.show(m);
            window.refreshAllForms();
            state.setBufferModified(false);
            state.setKeyFileName(path);
        }
    }
    state.setParameterCheckDone(false);
}

bool WriteKeyFile(Dialogs& dialogs, const KeyImage& image, const QString& path) {
    QString error;
    {
        BusyCursor busy;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            error = file.errorString();
        } else if (file.write(reinterpret_cast<const char*>(image.data()),
                              static_cast<qint64>(image.size())) !=
                   static_cast<qint64>(image.size())) {
            error = file.errorString();
            file.cancelWriting();
        } else if (!file.commit()) {
            error = file.errorString();
        }
    }
    if (!error.isEmpty()) {
        dialogs.inform(kProduct, error, MessageIcon::Exclamation);
        return false;
    }
    return true;
}

void SaveKeyFileCommand(MainWindow& window) {
    AppState& state = window.state();
    if (state.KeyFileName() == kUnsavedFileName) {
        SaveKeyFileAsCommand(window);
        return;
    }
    if (WriteKeyFile(window.dialogs(), state.KeyBuffer(), state.KeyFileName())) {
        state.setBufferModified(false);
    }
}

bool SaveKeyFileAsCommand(MainWindow& window) {
    AppState& state = window.state();
    const QString chosen = window.dialogs().fileName(
        {FileRequest::Kind::Save, QStringLiteral("Save Key As"), QStringLiteral("*.key"),
         QStringLiteral("Key Files (*.key)|*.key|All Files (*.*)|*.*"), true});
    if (chosen.isEmpty()) return false;
    const QString path = ShownPath(chosen);
    if (!WriteKeyFile(window.dialogs(), state.KeyBuffer(), path)) return false;
    window.setCaptionPath(path);
    state.setBufferModified(false);
    state.setKeyFileName(path);
    return true;
}

}  // namespace corvane
