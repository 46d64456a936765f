// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <utility>

#include "app/message.h"

class QPrinter;
class QWidget;

namespace corvane {

enum class DialogButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel };
enum class DialogAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

// A message box: the text keeps the program's CR LF line breaks; the desktop turns them into
// line breaks of its own when it shows them.
struct MessageRequest {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    DialogButtons buttons = DialogButtons::Ok;
    DialogAnswer defaultButton = DialogAnswer::Ok;
};

// An open or save dialog. The filter is written as pairs of description and pattern separated
// by "|" ("Key Files (*.key)|*.key|All Files (*)|*").
struct FileRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;
    QString fileName;  // what the name box starts with
    QString filter;
    bool confirmOverwrite = false;
    QString directory;      // the folder the dialog shows first; "" for the system's choice
    QString defaultSuffix;  // added to a name typed without one while the first filter is chosen

    static FileRequest toOpen(QString title, QString fileName, QString filter) {
        FileRequest request;
        request.title = std::move(title);
        request.fileName = std::move(fileName);
        request.filter = std::move(filter);
        return request;
    }
    // A save asks before it replaces a file.
    static FileRequest toSave(QString title, QString fileName, QString filter) {
        FileRequest request = toOpen(std::move(title), std::move(fileName), std::move(filter));
        request.kind = Kind::Save;
        request.confirmOverwrite = true;
        return request;
    }
};

// The print dialog for a text. There is no page range to choose; "Selection" is offered only
// when the text has a selection, and is then the choice the dialog starts with.
struct PrintRequest {
    QString title;
    bool selectionOffered = false;
};
enum class PrintChoice { Cancel, All, Selection };

// Every message box, question, file dialog and print dialog of the program is asked here.
// The desktop implementation shows real dialogs; tests install a scripted one.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual DialogAnswer message(const MessageRequest& request) = 0;
    // The chosen path, or "" when cancelled.
    virtual QString fileName(const FileRequest& request) = 0;
    // The print dialog on the given printer; true when the user chose to print.
    virtual bool print(QPrinter& printer, const QString& title) = 0;
    // The print dialog for a text on the given printer: what the user chose to print.
    virtual PrintChoice printText(QPrinter& printer, const PrintRequest& request) = 0;

    // A file dialog as every one of the program behaves (use it rather than fileName):
    // - it starts in the folder of `currentFile` when that is a file on disk, else in the last
    //   folder a file was opened from or written to, which the settings keep
    //   ("Settings"/"LastFolder"); never in a system folder (IsSystemFolder);
    // - an open dialog's folder is kept at once; a save dialog's only once the file has been
    //   written (SaveFileBytes), so a refused save leaves nothing behind;
    // - a save dialog has the current file's name preset, and adds the first filter's
    //   extension to a name typed without one while that filter is chosen;
    // - the pattern "*.*" becomes "*": on Linux "*.*" hides every name without a dot.
    // The chosen path, or "" when cancelled.
    QString chooseFile(FileRequest request, const QString& currentFile = {});

    // Shorthands.
    void inform(const QString& title, const QString& text, MessageIcon icon = MessageIcon::None);
    void show(const UserMessage& message);
    // A Yes/No question with the question icon and No as the default; true on Yes.
    bool askYesNo(const QString& title, const QString& text);
};

// The real dialogs, parented to a window of the program when one is given.
class DesktopDialogs : public Dialogs {
  public:
    explicit DesktopDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    QWidget* parent() const { return parent_; }

    DialogAnswer message(const MessageRequest& request) override;
    QString fileName(const FileRequest& request) override;
    bool print(QPrinter& printer, const QString& title) override;
    PrintChoice printText(QPrinter& printer, const PrintRequest& request) override;

  private:
    QWidget* parent_;
};

// /proc, /sys and /dev and everything below them, also when reached through a link: folders
// of the kernel's own files, where a file dialog that looks into a file may block for ever
// (/proc/kmsg) and where no key or report file belongs.
bool IsSystemFolder(const QString& folder);
// Keeps the folder of a file just opened or written as the one the next file dialog starts in,
// unless it is a system folder.
void RememberFileFolder(const QString& file);

// "Data Key Files (*.key)|*.key|All Files (*.*)|*.*" -> "Data Key Files (*.key);;All Files (*.*)"
QString QtFileFilter(const QString& filter);
// CR LF, and a CR on its own, become LF: how the desktop shows the program's texts.
QString DisplayText(const QString& text);

}  // namespace corvane
