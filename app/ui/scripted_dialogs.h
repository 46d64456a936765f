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
    };

    // Queue the next answers, in the order the requests will come.
    ScriptedDialogs& answer(DialogAnswer answer);
    ScriptedDialogs& answerFile(const QString& path);  // "" cancels
    ScriptedDialogs& answerPrint(bool accept);

    DialogAnswer message(const MessageRequest& request) override;
    QString fileName(const FileRequest& request) override;
    bool print(QPrinter& printer, const QString& title) override;

    const std::vector<Call>& calls() const { return calls_; }
    // Only the message boxes, in order.
    std::vector<MessageRequest> messages() const;
    std::size_t pending() const { return queue_.size(); }
    void clear();

  private:
    using Answer = std::variant<DialogAnswer, QString, bool>;
    Answer take(const QString& what);

    std::deque<Answer> queue_;
    std::vector<Call> calls_;
};

}  // namespace corvane
