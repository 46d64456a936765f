// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSpacerItem>
#include <QStringList>
#include <QTimer>

#include "app/ui/help_topics.h"
#include "app/ui/settings.h"

namespace corvane {

namespace {

const QString kSettingsSection = QStringLiteral("Settings");
const QString kLastFolder = QStringLiteral("LastFolder");

// "Key Files (*.key)|*.key|All Files (*.*)|*.*" -> "Key Files (*.key)|*.key|All Files (*)|*"
QString WithLinuxPatterns(const QString& filter) {
    QStringList parts = filter.split(QLatin1Char('|'));
    for (QString& part : parts) {
        part.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
        if (part == QStringLiteral("*.*")) part = QStringLiteral("*");
    }
    return parts.join(QLatin1Char('|'));
}

// "key" from a first pattern "*.key"; "" when the first pattern names no single extension.
QString FirstExtension(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() < 2) return {};
    const QString pattern = parts[1];
    if (!pattern.startsWith(QStringLiteral("*.")) || pattern.contains(QLatin1Char(';'))) return {};
    const QString ext = pattern.mid(2);
    if (ext.isEmpty() || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?')))
        return {};
    return ext;
}

}  // namespace

bool IsSystemFolder(const QString& folder) {
    if (folder.isEmpty()) return false;
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    for (const QString& path : {QDir::cleanPath(info.absoluteFilePath()), canonical}) {
        if (path.isEmpty()) continue;
        for (const char* root : {"/proc", "/sys", "/dev"}) {
            const QString r = QString::fromLatin1(root);
            if (path == r || path.startsWith(r + QLatin1Char('/'))) return true;
        }
    }
    return false;
}

void RememberFileFolder(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    if (!IsSystemFolder(folder)) WriteSetting(kSettingsSection, kLastFolder, folder);
}

QString Dialogs::chooseFile(FileRequest request, const QString& currentFile) {
    const QFileInfo current(currentFile);
    const bool onDisk = !currentFile.isEmpty() && current.isAbsolute() && current.dir().exists() &&
                        !IsSystemFolder(current.absolutePath());
    if (onDisk) {
        request.directory = current.absolutePath();
        if (request.kind == FileRequest::Kind::Save) request.fileName = current.fileName();
    } else {
        const QString last = ReadSetting(kSettingsSection, kLastFolder);
        if (!last.isEmpty() && QFileInfo(last).isDir() && !IsSystemFolder(last))
            request.directory = last;
    }
    request.filter = WithLinuxPatterns(request.filter);
    if (request.kind == FileRequest::Kind::Save && request.defaultSuffix.isEmpty())
        request.defaultSuffix = FirstExtension(request.filter);
    const QString chosen = fileName(request);
    // A save's folder is kept once the file is written (SaveFileBytes).
    if (!chosen.isEmpty() && request.kind == FileRequest::Kind::Open) RememberFileFolder(chosen);
    return chosen;
}

void Dialogs::inform(const QString& title, const QString& text, MessageIcon icon) {
    message({title, text, icon, DialogButtons::Ok, DialogAnswer::Ok});
}

void Dialogs::show(const UserMessage& m) {
    inform(QString::fromStdString(m.title), QString::fromStdString(m.text), m.icon);
}

bool Dialogs::askYesNo(const QString& title, const QString& text) {
    return message({title, text, MessageIcon::Question, DialogButtons::YesNo, DialogAnswer::No}) ==
           DialogAnswer::Yes;
}

QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        // Qt reads the patterns from the parentheses; add them when the description has none.
        out << (description.contains(QLatin1Char('('))
                    ? description
                    : description + QStringLiteral(" (") +
                          parts[i + 1].split(QLatin1Char(';')).join(QLatin1Char(' ')) +
                          QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

QString DisplayText(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Each answer and the message box's button that gives it, read both ways.
struct ButtonOfAnswer {
    DialogAnswer answer;
    QMessageBox::StandardButton button;
};
constexpr ButtonOfAnswer kButtonsOfAnswers[] = {
    {DialogAnswer::Ok, QMessageBox::Ok},         {DialogAnswer::Cancel, QMessageBox::Cancel},
    {DialogAnswer::Yes, QMessageBox::Yes},       {DialogAnswer::No, QMessageBox::No},
    {DialogAnswer::Abort, QMessageBox::Abort},   {DialogAnswer::Retry, QMessageBox::Retry},
    {DialogAnswer::Ignore, QMessageBox::Ignore},
};

QMessageBox::StandardButton ToQtButton(DialogAnswer answer) {
    for (const ButtonOfAnswer& b : kButtonsOfAnswers) {
        if (b.answer == answer) return b.button;
    }
    return QMessageBox::NoButton;
}

QMessageBox::StandardButtons ToQtButtons(DialogButtons buttons) {
    switch (buttons) {
        case DialogButtons::Ok:
            return QMessageBox::Ok;
        case DialogButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case DialogButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case DialogButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case DialogButtons::AbortRetryIgnore:
            return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        case DialogButtons::RetryCancel:
            return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

DialogAnswer FromQtButton(int button, DialogButtons buttons) {
    for (const ButtonOfAnswer& b : kButtonsOfAnswers) {
        if (b.button == button) return b.answer;
    }
    // Closed by the window's close button: the answer that changes nothing.
    switch (buttons) {
        case DialogButtons::YesNo:
            return DialogAnswer::No;
        case DialogButtons::AbortRetryIgnore:
            return DialogAnswer::Ignore;
        case DialogButtons::Ok:
            return DialogAnswer::Ok;
        default:
            return DialogAnswer::Cancel;
    }
}

// Icons and type names by kind only. Qt's own provider reads into a file to tell its type,
// which blocks for ever on some of the kernel's files (/proc/kmsg) should the dialog look there.
class KindIconProvider : public QFileIconProvider {
  public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("Folder");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File")
                                : suffix.toUpper() + QStringLiteral(" File");
    }
};

// Where the last of our file dialogs ended, for a request that names no folder of its own.
QString& LastDialogFolder() {
    static QString folder;
    return folder;
}

// A dialog is created in its first folder: one set later would have had Qt list (and look
// into) the folder it started in.
QString StartFolder(const QString& requested) {
    for (const QString& folder : {requested, LastDialogFolder()}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !IsSystemFolder(folder))
            return folder;
    }
    return QDir::homePath();
}

// A window manager cuts a title longer than its window: the box grows to show its whole
// title, beside the manager's buttons at either end of the title bar, up to the screen's width.
void FitTitle(QMessageBox& box) {
    QFont titleFont = box.font();
    titleFont.setBold(true);  // most managers draw titles in bold
    constexpr int kTitleBarButtons = 140;
    int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
    if (const QScreen* screen = box.screen()) {
        width = std::min(width, screen->availableGeometry().width() - 40);
    }
    // A message box sizes itself from its layout, whatever its minimum width says.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

DialogAnswer DesktopDialogs::message(const MessageRequest& request) {
    QMessageBox box(ToQtIcon(request.icon), request.title, DisplayText(request.text),
                    ToQtButtons(request.buttons), parent_);
    // Texts are never markup: a path or a typed value with "<" shows as it is.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(ToQtButton(request.defaultButton));
    FitTitle(box);
    // F1 on the box explains the window that asked, which need not be the box's parent.
    if (const QWidget* asker = QApplication::focusWidget()) {
        box.setProperty(kHelpTopicProperty, HelpTopicFor(asker));
    } else if (const QWidget* active = QApplication::activeWindow()) {
        box.setProperty(kHelpTopicProperty, HelpTopicFor(active));
    }
    return FromQtButton(box.exec(), request.buttons);
}

QString DesktopDialogs::fileName(const FileRequest& request) {
    QFileDialog dialog(parent_, request.title, StartFolder(request.directory));
    KindIconProvider icons;
    dialog.setIconProvider(&icons);
    const QString filters = QtFileFilter(request.filter);
    dialog.setNameFilter(filters);
    if (request.kind == FileRequest::Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        // The extension goes on only while the filter that names it is chosen: under "All
        // Files" a name without one is meant as typed.
        const QString first = filters.section(QStringLiteral(";;"), 0, 0);
        dialog.setDefaultSuffix(request.defaultSuffix);
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, first, suffix = request.defaultSuffix](const QString& f) {
                             dialog.setDefaultSuffix(f == first ? suffix : QString());
                         });
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // A preset that is only a wildcard is what the filter already does.
    if (!request.fileName.isEmpty() && !request.fileName.contains(QLatin1Char('*'))) {
        dialog.selectFile(request.fileName);
    }
    const int answer = dialog.exec();
    LastDialogFolder() = dialog.directory().absolutePath();
    if (answer != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

bool DesktopDialogs::print(QPrinter& printer, const QString& title) {
    QPrintDialog dialog(&printer, parent_);
    dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

PrintChoice DesktopDialogs::printText(QPrinter& printer, const PrintRequest& request) {
    // The dialog starts from the printer's range, so the preset goes there first.
    printer.setPrintRange(request.selectionOffered ? QPrinter::Selection : QPrinter::AllPages);
    QPrintDialog dialog(&printer, parent_);
    if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, request.selectionOffered);
    // Where the print system can pick pages itself, Qt shows its page range whatever the
    // options say; it is switched off once the dialog is up.
    QTimer::singleShot(0, &dialog, [&dialog] {
        for (const char* name : {"printRange", "from", "to", "pagesRadioButton", "pagesLineEdit"}) {
            if (QWidget* w = dialog.findChild<QWidget*>(QLatin1String(name))) w->setEnabled(false);
        }
    });
    if (dialog.exec() != QDialog::Accepted) return PrintChoice::Cancel;
    return printer.printRange() == QPrinter::Selection ? PrintChoice::Selection : PrintChoice::All;
}

}  // namespace corvane
