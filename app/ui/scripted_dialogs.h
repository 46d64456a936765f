// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <deque>
#include <variant>
#include <vector>

#include "app/ui/dialogs.h"

namespace corvane {

// Dialogs for tests: records every request and answers from a queue filled beforehand. A
// request with nothing queued for it, or with an answer of the wrong kind queued, stops the
// test process with the request's text, so a forgotten question can never hang a test.
class ScriptedDialogs : public Dialogs {
  public:
    struct Call {
        enum class Kind { Message, File, Print };
        Kind kind = Kind::Message;
        MessageRequest message;  // Kind::Message
        FileRequest file;        // Kind::File
        QString printTitle;      // Kind::Print
        PrintRequest printText;  // Kind::Print, from printText
    };

    // Queue the next answers, in the order the requests will come.
    ScriptedDialogs& answer(DialogAnswer answer);
    ScriptedDialogs& answerFile(const QString& path);  // "" cancels
    ScriptedDialogs& answerPrint(bool accept);
    // The answer to a printText dialog. With a path, the printer is set to write a PDF file
    // there, as a user who picks printing to a file does.
    ScriptedDialogs& answerPrintText(PrintChoice choice, const QString& pdfPath = {});

    DialogAnswer message(const MessageRequest& request) override;
    QString fileName(const FileRequest& request) override;
    bool print(QPrinter& printer, const QString& title) override;
    PrintChoice printText(QPrinter& printer, const PrintRequest& request) override;

    const std::vector<Call>& calls() const { return calls_; }
    // Only the message boxes, in order.
    std::vector<MessageRequest> messages() const;
    std::size_t pending() const { return queue_.size(); }
    void clear();

  private:
    struct PrintTextAnswer {
        PrintChoice choice;
        QString pdfPath;
    };
    using Answer = std::variant<DialogAnswer, QString, bool, PrintTextAnswer>;
    Answer take(const QString& what);

    std::deque<Answer> queue_;
    std::vector<Call> calls_;
};

}  // namespace corvane
