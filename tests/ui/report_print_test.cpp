// SPDX-License-Identifier: GPL-3.0-or-later
// Print Report: the question, the print dialog through the dialogs service, and what reaches
// paper, read back from Qt's PDF output with pdftotext (words, lines, where each line starts)
// and pdfinfo (pages).
#include <QAbstractPrintDialog>
#include <QFile>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

#include "app/ui/dialogs.h"
#include "keyimage/defaults.h"
#include "report_test_support.h"
#include "reports/print_layout.h"
#include "reports/ui/report_printing.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// Courier New (and Liberation Mono) at 9 points: characters 5.4 points wide, lines 1.1328
// em (10.195 points) apart, so 93 characters fit in 7 inches and 68 lines pass 9.6 inches.
constexpr double kCharPt = 5.4;
// The spacing works out as 9 × 2320 / 2048 ≈ 10.195 points per line. Both ExpectedPages and
// MatchesLayout use this value to turn line indices into vertical positions.
constexpr double kLinePt = 9.0 * (1705.0 + 615.0) / 2048.0;

// LayoutPrintPages uses this to measure a string's width in inches, counting one fixed advance per
// byte. For example, 93 characters give 502.2 points, or 6.975 inches, which fits in 7 inches. 94
// characters give 7.05 inches, which does not.
double MonoInches(std::string_view text) {
    return static_cast<double>(text.size()) * kCharPt / 72.0;
}

// A line as it was printed: x and y are the xMin and yMin of its leftmost word's box in
// pdftotext's coordinates, in points.
struct PdfLine {
    double x = 0;
    double y = 0;
    QString text;  // words joined by one blank
};
using PdfPage = QList<PdfLine>;

// Waits up to 30 seconds. If the tool can't start, times out or exits non-zero, it logs stderr and
// returns an empty string. Callers then see no pages, or no match.
QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns -1 when pdfinfo fails or prints no Pages line, so a failed run never matches a positive
// expected count.
int PdfPageCount(const QString& pdf) {
    const auto m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunTool("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// &amp; is replaced last so that an escaped entity such as "&amp;lt;" ends as the text "&lt;"
// rather than being decoded twice into "<".
QString Unescape(QString s) {
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// The printed lines of every page, top to bottom, from the word boxes pdftotext reports.
QList<PdfPage> ReadPdf(const QString& pdf) {
    // With -bbox and "-" as output, pdftotext writes XHTML to stdout: a page element per page and
    // one word element per line, each with its box.
    const QString xml = RunTool("pdftotext", {"-bbox", pdf, "-"});
    // Compiled once for all calls. It captures xMin, yMin and the escaped word text; xMax and yMax
    // are matched but not kept.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                       "yMax=\"[\\d.]+\">(.*)</word>"));
    struct Word {
        double x;
        double y;
        QString text;
    };
    // One bucket of words per page, in the order the page elements appear.
    QList<QList<Word>> words;
    for (const QString& line : xml.split(QLatin1Char('\n'))) {
        // Each page element opens a new bucket, so a page with no words still yields an empty
        // page.
        if (line.contains(QStringLiteral("<page "))) {
            words.append(QList<Word>());
            continue;
        }
        const auto m = word.match(line);
        // Words seen before the first page element have no bucket and are dropped.
        if (m.hasMatch() && !words.isEmpty()) {
            words.last().append(
                {m.captured(1).toDouble(), m.captured(2).toDouble(), Unescape(m.captured(3))});
        }
    }
    QList<PdfPage> pages;
    for (QList<Word>& pageWords : words) {
        // Words whose tops differ by less than 1 point count as one row and are ordered left to
        // right; otherwise the higher word comes first.
        std::sort(pageWords.begin(), pageWords.end(), [](const Word& a, const Word& b) {
            return std::abs(a.y - b.y) >= 1.0 ? a.y < b.y : a.x < b.x;
        });
        PdfPage page;
        for (const Word& w : pageWords) {
            // A word joins the current line when its top lies within 1 point of the line's y, and
            // is appended with a single blank. Runs of blanks in the source therefore collapse
            // here, which is why ExpectedPages simplifies its pieces.
            if (!page.isEmpty() && std::abs(page.last().y - w.y) < 1.0) {
                page.last().text += QLatin1Char(' ') + w.text;
            } else {
                // A new line takes its position from its first word, which after sorting is the
                // leftmost.
                page.append({w.x, w.y, w.text});
            }
        }
        pages.append(page);
    }
    return pages;
}

// What the page should carry: each piece that prints something, with its line number on
// the page, where it starts (points) and its words.
struct Expected {
    int line;
    double x;
    QString text;
};
// The text is laid out with the same mono measure and a line height of kLinePt / 72 ≈ 0.1416 inch
// that printing is expected to use. Each piece's index on its page is its line number there.
QList<QList<Expected>> ExpectedPages(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    QList<QList<Expected>> out;
    for (const PrintPage& page :
         LayoutPrintPages(bytes.toStdString(), MonoInches, kLinePt / 72.0)) {
        QList<Expected> lines;
        for (std::size_t i = 0; i < page.pieces.size(); ++i) {
            // Latin-1 both ways, matching the toLatin1 conversion of the whole text above.
            const QString raw = QString::fromLatin1(page.pieces[i].text.c_str());
            const QString piece = raw.simplified();
            // All-blank pieces print nothing that pdftotext can see, so they are skipped. Their
            // index still counts, so the gaps they leave are checked through the line numbers of
            // the pieces that follow.
            if (piece.isEmpty()) continue;
            // The first word stands as many characters in as the piece has leading blanks.
            const qsizetype blanks = raw.indexOf(piece.left(1));
            lines.append({int(i), page.pieces[i].left * 72.0 + blanks * kCharPt, piece});
        }
        out.append(lines);
    }
    return out;
}

// Compares a printed PDF with the layout of the text, page by page and line by line.
bool MatchesLayout(const QString& pdf, const QString& text, QString* why) {
    // The actual pages come from ReadPdf and the expected ones from the layout; the rest of the
    // function compares the two.
    const QList<PdfPage> pages = ReadPdf(pdf);
    const QList<QList<Expected>> expected = ExpectedPages(text);
    // Pages are counted both from pdftotext's page elements and from pdfinfo, and both counts must
    // match the layout.
    if (pages.size() != expected.size() || PdfPageCount(pdf) != expected.size()) {
        *why = QStringLiteral("pages: printed %1 (pdfinfo %2), expected %3")
                   .arg(pages.size())
                   .arg(PdfPageCount(pdf))
                   .arg(expected.size());
        return false;
    }
    for (int p = 0; p < pages.size(); ++p) {
        if (pages[p].size() != expected[p].size()) {
            *why = QStringLiteral("page %1: %2 lines printed, %3 expected")
                       .arg(p + 1)
                       .arg(pages[p].size())
                       .arg(expected[p].size());
            return false;
        }
        // Line positions count from the page's first line, which sits at the same place on
        // every page.
        const double top = pages[p].first().y - expected[p].first().line * kLinePt;
        if (std::abs(top - pages[0].first().y + expected[0].first().line * kLinePt) > 0.5) {
            *why = QStringLiteral("page %1 starts at %2").arg(p + 1).arg(top);
            return false;
        }
        for (int i = 0; i < pages[p].size(); ++i) {
            const PdfLine& got = pages[p][i];
            const Expected& want = expected[p][i];
            const int line = static_cast<int>(std::lround((got.y - top) / kLinePt));
            // Text must match exactly, and the start must lie within half a point of the layout's
            // x. Any mismatch stops at the first failing line with a description in *why.
            if (got.text != want.text || std::abs(got.x - want.x) > 0.5 || line != want.line) {
                *why = QStringLiteral(
                           "page %1: printed \"%2\" at x %3 on line %4, expected \"%5\" "
                           "at x %6 on line %7")
                           .arg(p + 1)
                           .arg(got.text)
                           .arg(got.x)
                           .arg(line)
                           .arg(want.text)
                           .arg(want.x)
                           .arg(want.line);
                return false;
            }
        }
    }
    return true;
}

QString Repeat(const QString& part, int times) {
    QString out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// A report window in front with the given text.
ReportWindow* ShowText(ReportShell& shell, const QString& text) {
    shell.trigger("mnuFileDisplayBuffer");
    ReportWindow* report = shell.report();
    report->setReportText(text);
    return report;
}

}  // namespace

class ReportPrintTest : public QObject {
    Q_OBJECT
  private slots:
    // Each test function gets fresh IsolatedSettings, which are dropped again in cleanup.
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    // Columns: whether all text is selected, the answer to the question, and whether the print
    // dialog then prints. With Cancel to the question, the print dialog never appears.
    void questionAndDialog_data() {
        QTest::addColumn<bool>("select");
        QTest::addColumn<DialogAnswer>("question");
        QTest::addColumn<bool>("printed");
        QTest::newRow("cancelled question") << false << DialogAnswer::Cancel << false;
        QTest::newRow("cancelled dialog") << false << DialogAnswer::Ok << false;
        QTest::newRow("cancelled dialog, selection") << true << DialogAnswer::Ok << false;
        QTest::newRow("printed") << false << DialogAnswer::Ok << true;
        QTest::newRow("printed, selection") << true << DialogAnswer::Ok << true;
    }
    void questionAndDialog() {
        QFETCH(bool, select);
        QFETCH(DialogAnswer, question);
        QFETCH(bool, printed);
        ReportShell shell(40);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        shell.trigger("mnuFileDisplayBuffer");
        if (select) shell.report()->textBox()->selectAll();
        const QString before = shell.report()->reportText();

        shell.dialogs.answer(question);
        // The print dialog is scripted only after an Ok answer, since only then is it shown.
        if (question == DialogAnswer::Ok) {
            shell.dialogs.answerPrintText(printed ? PrintChoice::All : PrintChoice::Cancel, pdf);
        }
        shell.trigger("mnuFilePrintLog");

        const auto& calls = shell.dialogs.calls();
        // One call for the question alone, or two when the print dialog follows it.
        QCOMPARE(calls.size(), std::size_t(question == DialogAnswer::Ok ? 2 : 1));
        const MessageRequest& asked = calls[0].message;
        QCOMPARE(asked.title, QStringLiteral("Print Report"));
        QCOMPARE(asked.text, QStringLiteral("Print Data Key Buffer Parameters  (unsaved) report?"));
        QCOMPARE(asked.icon, MessageIcon::Question);
        QCOMPARE(asked.buttons, DialogButtons::OkCancel);
        if (calls.size() > 1) {
            QCOMPARE(calls[1].kind, ScriptedDialogs::Call::Kind::Print);
            // Selection is offered exactly when text is selected.
            QCOMPARE(calls[1].printText.selectionOffered, select);
        }
        // The PDF exists only when the print dialog chose All.
        QCOMPARE(QFile::exists(pdf), printed);
        // Printing, or declining to print, leaves both the report's text and its title unchanged.
        QCOMPARE(shell.report()->reportText(), before);
        QCOMPARE(shell.report()->windowTitle(),
                 QStringLiteral("Data Key Buffer Parameters  (unsaved)"));
    }

    void wholeBufferReportOnPaper() {
        ReportShell shell(40);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        shell.trigger("mnuFileDisplayBuffer");
        shell.dialogs.answer(DialogAnswer::Ok).answerPrintText(PrintChoice::All, pdf);
        shell.trigger("mnuFilePrintLog");
        QVERIFY(shell.dialogs.pending() == 0);

        // A line break is appended to the report text before it is compared against the layout.
        const QString text = shell.report()->reportText() + QStringLiteral("\r\n");
        QString why;
        QVERIFY2(MatchesLayout(pdf, text, &why), qPrintable(why));
        // No line of this report is wider than 7 inches, so pages hold 68 lines each.
        const QStringList lines = CrLfLines(shell.report()->reportText());
        for (const QString& line : lines) QVERIFY(line.size() <= 93);
        // Ceiling division by 68 lines per page. For example, 250 counted lines give (250 + 67) /
        // 68 = 4 pages.
        QCOMPARE(PdfPageCount(pdf), static_cast<int>(lines.size() - 1 + 67) / 68);
        QCOMPARE(PdfPageCount(pdf), 4);
        const QList<PdfPage> pages = ReadPdf(pdf);
        QCOMPARE(pages[0].first().text, QStringLiteral(">> ZTX Corvane Program Version 1.0"));
        QCOMPARE(pages[3].last().text, QStringLiteral(">> End of Report"));
        // 0.5 inch from the left edge of the paper.
        QVERIFY(std::abs(pages[0].first().x - 36.0) < 0.5);
    }

    void longLinesAreWrapped() {
        ReportShell shell(40);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        // Forty copies of "abcd ", 200 characters in all.
        const QString words = Repeat(QStringLiteral("abcd "), 40);  // 200 characters
        const QString unbroken(200, QLatin1Char('Z'));
        ShowText(shell, QStringLiteral("first\r\n") + words + QStringLiteral("\r\n") + unbroken +
                            QStringLiteral("\r\nlast\r\n"));
        shell.dialogs.answer(DialogAnswer::Ok).answerPrintText(PrintChoice::All, pdf);
        shell.trigger("mnuFilePrintLog");

        const QList<PdfPage> pages = ReadPdf(pdf);
        QCOMPARE(pages.size(), 1);
        QStringList texts;
        QList<int> lefts;
        for (const PdfLine& l : pages[0]) {
            texts << l.text;
            // Rounding to tenths of a point lets the positions be compared exactly: 36.0 becomes
            // 360 and 57.6 becomes 576.
            lefts << static_cast<int>(std::lround(l.x * 10));  // tenths of a point
        }
        // Eighteen words take 18 × 5 − 1 = 89 characters; a nineteenth would make 94, past the 93
        // that fit. So 40 words wrap as 18, 18 and 4. The unbroken 200 Z's are cut at 93, 93 and
        // 14.
        const QString eighteen = Repeat(QStringLiteral("abcd "), 18).trimmed();
        QCOMPARE(texts,
                 (QStringList{"first", eighteen, eighteen, "abcd abcd abcd abcd", QString(93, 'Z'),
                              QString(93, 'Z'), QString(14, 'Z'), "last"}));
        // Pieces at 0.5 inch, the last piece of a wrapped line at 0.8 inch.
        QCOMPARE(lefts, (QList<int>{360, 360, 360, 576, 360, 360, 576, 360}));
    }

    void selectionOnly() {
        ReportShell shell(40);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("part.pdf"));
        ReportWindow* report =
            ShowText(shell, QStringLiteral("one\r\ntwo words\r\nthree\r\nfour\r\n"));
        // Start, then down one line to "two words". Down again with the anchor kept, then to the
        // end of that line, selects "two words" through "three".
        QTextCursor cursor = report->textBox()->textCursor();
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::Down);
        cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
        cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        report->textBox()->setTextCursor(cursor);
        QCOMPARE(report->selectedReportText(), QStringLiteral("two words\r\nthree"));

        // Selection prints only the selected two lines, each as its own printed line.
        shell.dialogs.answer(DialogAnswer::Ok).answerPrintText(PrintChoice::Selection, pdf);
        shell.trigger("mnuFilePrintLog");
        const QList<PdfPage> pages = ReadPdf(pdf);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages[0].size(), 2);
        QCOMPARE(pages[0][0].text, QStringLiteral("two words"));
        QCOMPARE(pages[0][1].text, QStringLiteral("three"));

        // With the selection still there, All prints everything.
        const QString all = dir.filePath(QStringLiteral("all.pdf"));
        shell.dialogs.answer(DialogAnswer::Ok).answerPrintText(PrintChoice::All, all);
        shell.trigger("mnuFilePrintLog");
        // A selection does not limit an All print: all four lines appear.
        QCOMPARE(ReadPdf(all)[0].size(), 4);
    }

    void checkReportOverManyPages() {
        ReportShell shell(40);
        KeyImage image = MakeDefaultBuffer(40, 1);
        // Bytes 1 to 62 are set to 0xFF and 172 to 175 to 0, so the check reports enough findings
        // to fill several pages.
        for (int i = 1; i <= 62; ++i) image[i] = 0xFF;  // every permissive pair
        for (int i = 172; i <= 175; ++i) image[i] = 0;  // no valid assembly
        SetBufferCRC(image);
        shell.state.setKeyBuffer(image);
        shell.trigger("mnuParameterCheck");
        ReportWindow* log = shell.log();
        QVERIFY(
            log->reportText().contains(QStringLiteral("ERROR: AMU configuration is not valid.")));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("check.pdf"));
        shell.dialogs.answer(DialogAnswer::Ok).answerPrintText(PrintChoice::All, pdf);
        shell.trigger("mnuFilePrintLog");
        // The question names the report in front, here the parameter check log.
        QCOMPARE(shell.dialogs.calls()[0].message.text,
                 QStringLiteral("Print Parameter Check  (unsaved) report?"));

        const QString text = log->reportText() + QStringLiteral("\r\n");
        QString why;
        QVERIFY2(MatchesLayout(pdf, text, &why), qPrintable(why));
        const int lines = static_cast<int>(CrLfLines(log->reportText()).size()) - 1;
        // The log is checked to be longer than five full pages, so the output spans at least six.
        QVERIFY(lines > 5 * 68);
        QCOMPARE(PdfPageCount(pdf), (lines + 67) / 68);
        QCOMPARE(
            ReadPdf(pdf).last().last().text,
            QStringLiteral(">> and cabinet wiring, and consistency with other form parameters."));
    }

    void printerFailureGoesToTheErrorDialog() {
        ReportShell shell(40);
        QTemporaryDir dir;
        // A file where a folder should be: the PDF cannot be created, whoever runs this.
        const QString blocker = WriteBytes(dir, QStringLiteral("plain"), QByteArray("x"));
        const QString pdf = blocker + QStringLiteral("/out.pdf");
        shell.trigger("mnuFileDisplayBuffer");
        const QString before = shell.report()->reportText();
        // The script runs: Ok to the question, All into the unwritable path, Retry at the first
        // error and Ignore at the second.
        shell.dialogs.answer(DialogAnswer::Ok)
            .answerPrintText(PrintChoice::All, pdf)
            .answer(DialogAnswer::Retry)
            .answer(DialogAnswer::Ignore);
        shell.trigger("mnuFilePrintLog");
        // Every scripted answer was used, so the error dialog appeared exactly twice.
        QCOMPARE(shell.dialogs.pending(), std::size_t(0));

        const auto messages = shell.dialogs.messages();
        QCOMPARE(messages.size(), std::size_t(3));  // the question, then the error twice
        for (std::size_t i = 1; i < 3; ++i) {
            QCOMPARE(messages[i].title, QStringLiteral("Corvane"));
            QCOMPARE(messages[i].icon, MessageIcon::Critical);
            QCOMPARE(messages[i].buttons, DialogButtons::AbortRetryIgnore);
            QCOMPARE(messages[i].text,
                     QStringLiteral("Error 482 occured in PrintPage and was generated by Corvane"
                                    "\r\rPrinter Format Error.\r\rPrinter error: the printer did "
                                    "not start."));
        }
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(shell.report()->reportText(), before);
        // A failed print leaves the report's text and its unsaved state as they were.
        QVERIFY(shell.report()->isUnsaved());
    }

    void emptyLogPrintsNoSheet() {
        ReportShell shell(40);
        OpenFakeForm(*shell.window, QStringLiteral("frmVtrLOS"), true);
        // The parameter check is run with this answer scripted, which leaves nothing on the log to
        // print.
        shell.dialogs.answer(DialogAnswer::No);
        shell.trigger("mnuParameterCheck");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
        shell.dialogs.answer(DialogAnswer::Ok).answerPrintText(PrintChoice::All, pdf);
        shell.trigger("mnuFilePrintLog");
        // Both scripted answers are used, yet no PDF is written.
        QCOMPARE(shell.dialogs.pending(), std::size_t(0));
        QVERIFY(!QFile::exists(pdf));
    }

    void desktopPrintDialogChoices_data() {
        QTest::addColumn<bool>("selection");
        QTest::newRow("nothing selected") << false;
        QTest::newRow("text selected") << true;
    }
    void desktopPrintDialogChoices() {
        QFETCH(bool, selection);
        // This uses the real desktop dialogs service rather than the scripted one, with a real
        // QPrinter.
        DesktopDialogs dialogs;
        QPrinter printer(QPrinter::HighResolution);
        // What the dialog showed, looked at while it is up and checked once it is closed.
        bool seen = false;
        bool pageRangeOption = true;
        // Each value starts as the opposite of what the test expects, so a dialog that never
        // opened fails every check below.
        bool selectionOption = !selection;
        QAbstractPrintDialog::PrintRange range = QAbstractPrintDialog::PageRange;
        QStringList rangeControlsLeftOn;
        // Runs when the next modal window opens: it reads the print dialog's options, then closes
        // it, which makes printText return Cancel.
        OnNextModal([&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
                seen = true;
                pageRangeOption = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
                selectionOption = dialog->testOption(QAbstractPrintDialog::PrintSelection);
                range = dialog->printRange();
                // No page range, even where the print system could pick pages itself.
                QCoreApplication::processEvents();
                for (const char* name : {"printRange", "pagesRadioButton"}) {
                    auto* control = dialog->findChild<QWidget*>(QLatin1String(name));
                    // A control that is missing is listed as well as one left enabled, so renamed
                    // controls also fail the check.
                    if (!control || control->isEnabled()) rangeControlsLeftOn << name;
                }
            }
            modal->close();
        });
        PrintRequest request;
        request.title = QStringLiteral("Print");
        request.selectionOffered = selection;
        QCOMPARE(dialogs.printText(printer, request), PrintChoice::Cancel);
        QVERIFY(seen);
        QVERIFY(!pageRangeOption);
        QCOMPARE(selectionOption, selection);
        QCOMPARE(range,
                 selection ? QAbstractPrintDialog::Selection : QAbstractPrintDialog::AllPages);
        QCOMPARE(rangeControlsLeftOn, QStringList());
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(ReportPrintTest)
#include "report_print_test.moc"
