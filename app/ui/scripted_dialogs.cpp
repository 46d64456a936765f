// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/scripted_dialogs.h"

#include <QPrinter>
#include <QtGlobal>

namespace corvane {

// All the answer builders return *this, so answers chain in request order, e.g.
// answer(a).answerFile(path).answerPrint(true).
ScriptedDialogs& ScriptedDialogs::answer(DialogAnswer a) {
    queue_.emplace_back(a);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerFile(const QString& path) {
    queue_.emplace_back(path);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerPrint(bool accept) {
    queue_.emplace_back(accept);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerPrintText(PrintChoice choice, const QString& pdfPath) {
    queue_.emplace_back(PrintTextAnswer{choice, pdfPath});
    return *this;
}

// Pops the oldest queued answer. qFatal ends the process, so front() is never reached on an empty
// queue; `what` only labels that failure.
ScriptedDialogs::Answer ScriptedDialogs::take(const QString& what) {
    if (queue_.empty()) {
        qFatal("Unexpected dialog with no answer queued: %s", qPrintable(what));
    }
    Answer a = queue_.front();
    queue_.pop_front();
    return a;
}

// The request is recorded before its answer is taken. The answer must be a DialogAnswer: a file
// path, bool or print-text answer queued at this point stops the process.
DialogAnswer ScriptedDialogs::message(const MessageRequest& request) {
    Call call;
    call.kind = Call::Kind::Message;
    call.message = request;
    calls_.push_back(call);
    const Answer a = take(request.title + QStringLiteral(": ") + request.text);
    if (!std::holds_alternative<DialogAnswer>(a)) {
        qFatal("Message box answered with a file or print answer: %s", qPrintable(request.text));
    }
    return std::get<DialogAnswer>(a);
}

// A queued "" comes back unchanged, and the caller takes it as a cancelled dialog.
QString ScriptedDialogs::fileName(const FileRequest& request) {
    Call call;
    call.kind = Call::Kind::File;
    call.file = request;
    calls_.push_back(call);
    const Answer a = take(QStringLiteral("file dialog ") + request.title);
    if (!std::holds_alternative<QString>(a)) {
        qFatal("File dialog answered with a button: %s", qPrintable(request.title));
    }
    return std::get<QString>(a);
}

// print and printText both record Kind::Print, but each needs its own kind of queued answer. A
// bool from answerPrint cannot answer printText, nor a PrintTextAnswer print.
bool ScriptedDialogs::print(QPrinter&, const QString& title) {
    Call call;
    call.kind = Call::Kind::Print;
    call.printTitle = title;
    calls_.push_back(call);
    const Answer a = take(QStringLiteral("print dialog ") + title);
    if (!std::holds_alternative<bool>(a)) {
        qFatal("Print dialog answered with something else: %s", qPrintable(title));
    }
    return std::get<bool>(a);
}

PrintChoice ScriptedDialogs::printText(QPrinter& printer, const PrintRequest& request) {
    Call call;
    call.kind = Call::Kind::Print;
    call.printTitle = request.title;
    call.printText = request;
    calls_.push_back(call);
    const Answer a = take(QStringLiteral("print dialog ") + request.title);
    if (!std::holds_alternative<PrintTextAnswer>(a)) {
        qFatal("Print dialog for a text answered with something else: %s",
               qPrintable(request.title));
    }
    const PrintTextAnswer& answer = std::get<PrintTextAnswer>(a);
    // Checked against the request, so a test cannot pick an option the dialog would not have
    // offered.
    if (answer.choice == PrintChoice::Selection && !request.selectionOffered) {
        qFatal("Selection chosen in a print dialog that does not offer it");
    }
    // Cancel leaves the printer untouched even with a path queued. Any other choice with a
    // non-empty path sends the output to a PDF file at that path.
    if (answer.choice != PrintChoice::Cancel && !answer.pdfPath.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(answer.pdfPath);
    }
    return answer.choice;
}

// Rebuilt from calls_ on every call, keeping the order the requests came in.
std::vector<MessageRequest> ScriptedDialogs::messages() const {
    std::vector<MessageRequest> out;
    for (const Call& c : calls_) {
        if (c.kind == Call::Kind::Message) out.push_back(c.message);
    }
    return out;
}

// Drops both the record and any answers still queued, so pending() is 0 afterwards.
void ScriptedDialogs::clear() {
    calls_.clear();
    queue_.clear();
}

}  // namespace corvane
