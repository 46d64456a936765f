// SPDX-License-Identifier: GPL-3.0-or-later
// The help as the program uses it: F1 and the Help buttons land on a topic that exists, every
// link and anchor of the help files resolves, every check finding leads to its form and its
// rule's topic, and the help window's search, links and place.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>

#include <map>
#include <set>

#include "app/targets.h"
#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/help_topics.h"
#include "app/ui/help_window.h"
#include "app/ui/main_window.h"
#include "app/ui/start_panel.h"
#include "app/ui/target_dialog.h"
#include "keyimage/defaults.h"
#include "params/byte_map.h"
#include "params/fya.h"
#include "params/permissives.h"
#include "params/ui/parameter_form.h"
#include "params/ui/parameter_forms.h"
#include "reports/buffer_report.h"
#include "reports/ui/check_log.h"
#include "reports/ui/finding_links.h"
#include "reports/ui/report_window.h"
#include "tests/support/check_rule_cases.h"
#include "tests/support/help_topic_ids.h"
#include "ui_test_support.h"
#include "wizard/wizard_rules.h"

using namespace corvane;
using namespace corvane::test;

namespace {

QStringList TopicsEveryFileNeeds(Family family) {
    QStringList ids;
    for (std::string_view id : corvane::testing::kCommonHelpTopics)
        ids << QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size()));
    for (const FormInfo& f : FormsOf(family))
        ids << QString::fromLatin1(f.name.data(), static_cast<qsizetype>(f.name.size()));
    for (std::string_view rule : CheckRuleIds(family))
        ids << QString::fromLatin1(rule.data(), static_cast<qsizetype>(rule.size()));
    return ids;
}

// A topic's text without its heading.
QString Body(const HelpTopic& t) {
    QString text = t.text.simplified();
    if (text.startsWith(t.title)) text = text.mid(t.title.size());
    return text.trimmed();
}

HelpWindow* OpenHelp(Shell& shell) {
    shell.window->mnuHelpContents_Click();
    return shell.window->helpWindow();
}

const HelpTopic& TopicOf(HelpWindow* help, const QString& id) {
    return help->topics()[static_cast<std::size_t>(help->topicIndex(id))];
}

// The ids a piece of help HTML links to.
QStringList LinkedIds(const QString& html) {
    static const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
    QStringList ids;
    for (auto it = link.globalMatch(html); it.hasNext();) ids << it.next().captured(1);
    return ids;
}

// The report of a parameter check run on an image.
QString CheckReport(Shell& shell, const KeyImage& image) {
    shell.state.setKeyBuffer(image);
    ParameterCheckCommand(*shell.window);
    auto* log = qobject_cast<ReportWindow*>(shell.window->findChildWindow(kLogWindowName));
    return log ? log->reportText() : QString();
}

ChannelSet Channels(std::initializer_list<int> channels) {
    ChannelSet set = 0;
    for (int n : channels) set = WithChannel(set, n, true);
    return set;
}

// The lines of a <pre id="..."> block of a topic, trimmed, without empty ones.
QStringList PreLines(const HelpTopic& topic, const QString& id) {
    const QRegularExpression pre(QStringLiteral("<pre id=\"%1\">(.*?)</pre>").arg(id),
                                 QRegularExpression::DotMatchesEverythingOption);
    QString text = pre.match(topic.html).captured(1);
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QStringList lines;
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty()) lines << l.trimmed();
    return lines;
}

QStringList TrimmedLines(const QString& text) {
    QStringList lines;
    for (const QString& l : text.split(QRegularExpression(QStringLiteral("\r?\n"))))
        lines << l.trimmed();
    return lines;
}

// A model of each family.
void AddFamilyRows() {
    QTest::addColumn<int>("model");
    QTest::newRow("vtr") << 40;
    QTest::newRow("vtr2") << 50;
    QTest::newRow("rpn") << 8;
}

}  // namespace

class HelpTopicsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { settings_ = std::make_unique<IsolatedSettings>(); }
    void cleanup() { settings_.reset(); }

    void families_data() {
        QTest::addColumn<int>("model");
        QTest::newRow("vtr") << 40;
        QTest::newRow("vtr2") << 50;
        QTest::newRow("rpn") << 7;
    }

    void everyWindowHasATopicThatIsNotEmpty_data() { families_data(); }
    void everyWindowHasATopicThatIsNotEmpty() {
        QFETCH(int, model);
        Shell shell(model);
        HelpWindow* help = OpenHelp(shell);
        QVERIFY(help);
        for (const QString& id : TopicsEveryFileNeeds(FamilyOf(model))) {
            const int index = help->topicIndex(id);
            QVERIFY2(index >= 0, qPrintable(id + QStringLiteral(" has no topic")));
            const HelpTopic& topic = help->topics()[static_cast<std::size_t>(index)];
            QCOMPARE(topic.anchor, id);
            QVERIFY2(!topic.title.isEmpty(), qPrintable(id));
            QVERIFY2(!Body(topic).isEmpty(), qPrintable(id + QStringLiteral(" is empty")));
        }
        // Help Contents opens at the contents topic.
        QCOMPARE(help->currentAnchor(), QStringLiteral("contents"));
    }

    void everyLinkAndAnchorResolves_data() { families_data(); }
    void everyLinkAndAnchorResolves() {
        QFETCH(int, model);
        Shell shell(model);
        HelpWindow* help = OpenHelp(shell);
        QVERIFY(help);
        std::set<QString> anchors;
        for (const HelpTopic& t : help->topics()) {
            for (const QString& a : t.anchors)
                QVERIFY2(anchors.insert(a).second, qPrintable(QStringLiteral("twice: ") + a));
        }
        for (const HelpTopic& t : help->topics()) {
            for (const QString& link : t.links) {
                const QString where = t.anchor + QStringLiteral(": ") + link;
                if (link.startsWith(QLatin1Char('#'))) {
                    QVERIFY2(help->topicIndex(link.mid(1)) >= 0, qPrintable(where));
                } else {
                    // Anything else leaves the file: only the browser's addresses.
                    QVERIFY2(link.startsWith(QStringLiteral("https://")) ||
                                 link.startsWith(QStringLiteral("http://")) ||
                                 link.startsWith(QStringLiteral("mailto:")),
                             qPrintable(where));
                }
            }
        }
        // The check topics of another family are not in this file.
        const Family family = FamilyOf(model);
        for (Family other : {Family::Vtr, Family::Vtr2, Family::Rpn}) {
            if (other == family) continue;
            for (std::string_view rule : CheckRuleIds(other)) {
                bool ours = false;
                for (std::string_view r : CheckRuleIds(family)) ours = ours || r == rule;
                if (!ours) QVERIFY(help->topicIndex(QString::fromLatin1(rule.data())) < 0);
            }
        }
    }

    // Every kind of finding of every family: Enter on its line opens its form with the focus
    // on its control, F1 on the line shows its rule's topic, the context menu offers both.
    void everyFindingLeadsToItsFormAndTopic_data() {
        QTest::addColumn<int>("index");
        const auto cases = testing::CheckRuleCases();
        for (int i = 0; i < static_cast<int>(cases.size()); ++i)
            QTest::newRow(cases[static_cast<std::size_t>(i)].name.c_str()) << i;
    }
    void everyFindingLeadsToItsFormAndTopic() {
        QFETCH(int, index);
        const testing::CheckRuleCase c = testing::CheckRuleCases()[static_cast<std::size_t>(index)];
        Shell shell(c.model);
        InstallHelpKeys(*shell.window);
        shell.state.setKeyBuffer(c.image);
        ParameterCheckCommand(*shell.window);
        auto* log = qobject_cast<ReportWindow*>(shell.window->findChildWindow(kLogWindowName));
        QVERIFY(log);
        auto* links = log->findChild<FindingLinks*>();
        QVERIFY(links);
        QTextEdit* box = log->textBox();

        // The finding's line, found by its rule.
        int line = -1;
        for (int l = 0; l < box->document()->blockCount() && line < 0; ++l) {
            const CheckFinding* f = links->findingAt(l);
            if (f && f->rule == c.rule) line = l;
        }
        QVERIFY2(line >= 0, qPrintable(log->reportText()));
        const QString text = box->document()->findBlockByNumber(line).text();
        QVERIFY(text.startsWith(QStringLiteral("ERROR")) ||
                text.startsWith(QStringLiteral("Warning")));

        // F1 on the line: the rule's topic, which exists and is not empty.
        box->setFocus();
        box->setTextCursor(QTextCursor(box->document()->findBlockByNumber(line)));
        QTest::keyClick(box, Qt::Key_F1);
        HelpWindow* help = shell.window->helpWindow();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->currentAnchor(), QString::fromStdString(c.rule));
        QVERIFY(!Body(help->topics()[static_cast<std::size_t>(
                          help->topicIndex(QString::fromStdString(c.rule)))])
                     .isEmpty());
        help->close();

        // Enter on the line: the form, with the focus on the finding's control. The Vtr unit
        // data form says so when it loads assemblies that form no configuration.
        const bool formTellsOfAmu = c.rule == "check-amu-configuration";
        if (formTellsOfAmu) shell.dialogs.answer(DialogAnswer::Ok);
        QTest::keyClick(box, Qt::Key_Return);
        QWidget* active = shell.window->activeChildWindow();
        QVERIFY(active);
        QCOMPARE(active->objectName(), QString::fromStdString(c.form));
        if (!c.control.empty()) {
            auto* control = active->findChild<QWidget*>(QString::fromStdString(c.control));
            QVERIFY2(control, c.control.c_str());
            QCOMPARE(active->focusWidget(), control);
            // A double click on the line: the same control, also when something under the
            // pointer takes the focus while the form comes up.
            box->setFocus();
            const QRect on = box->cursorRect(QTextCursor(box->document()->findBlockByNumber(line)));
            QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, on.center());
            QCOMPARE(shell.window->activeChildWindow(), active);
            QPushButton* under = nullptr;
            for (QPushButton* b : active->findChildren<QPushButton*>())
                if (b != control && b->isVisibleTo(active) && !under) under = b;
            QVERIFY(under);
            under->setFocus();
            QTRY_COMPARE_WITH_TIMEOUT(active->focusWidget(), control, kWindowWaitMs);
        }

        // The context menu of the line offers the same two actions.
        const QRect at = box->cursorRect(QTextCursor(box->document()->findBlockByNumber(line)));
        std::unique_ptr<QMenu> menu(links->contextMenuAt(at.center()));
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("mnuFindingForm")));
        // A finding that a second setting fixes as well offers that setting's form too.
        const CheckFinding* found = links->findingAt(line);
        QVERIFY(found);
        QAction* other = menu->findChild<QAction*>(QStringLiteral("mnuFindingOtherForm"));
        QCOMPARE(other != nullptr, !found->otherForm.empty());
        if (other) {
            QCOMPARE(other->text(), QStringLiteral("Go to Yellow Disable &Setting"));
            other->trigger();
            QWidget* second = shell.window->activeChildWindow();
            QCOMPARE(second->objectName(), QString::fromStdString(found->otherForm));
            QTRY_COMPARE_WITH_TIMEOUT(
                second->focusWidget(),
                second->findChild<QWidget*>(QString::fromStdString(found->otherControl)),
                kWindowWaitMs);
        }
        QAction* explain = menu->findChild<QAction*>(QStringLiteral("mnuFindingHelp"));
        QVERIFY(explain);
        explain->trigger();
        QCOMPARE(shell.window->helpWindow()->currentAnchor(), QString::fromStdString(c.rule));
        QCOMPARE(shell.dialogs.calls().size(), std::size_t{formTellsOfAmu ? 1u : 0u});
    }

    // What the help says about the wizard, checked against it: the forms opening the wizard
    // resets (which Cancel does not give back), and the forms a topic says the wizard leaves
    // alone, on an image whose every byte differs from a new one.
    void whatTheHelpSaysOfTheWizardIsWhatItDoes_data() { AddFamilyRows(); }
    void whatTheHelpSaysOfTheWizardIsWhatItDoes() {
        QFETCH(int, model);
        Shell shell(model);
        HelpWindow* help = OpenHelp(shell);
        QVERIFY(help);
        const Family family = FamilyOf(model);
        KeyImage before{};
        for (std::size_t i = 0; i < kOffsetCrcLow; ++i) before[i] = 0x5A;
        KeyImage opened = before;
        NewBuffer(opened, shell.state.DefaultBuffer(), model, true);

        static const QRegularExpression resets(
            QStringLiteral("<p id=\"wizard-resets\"[^>]*>(.*?)</p>"),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch said = resets.match(TopicOf(help, "wizard").html);
        QVERIFY(said.hasMatch());
        QSet<QString> named;
        for (const QString& id : LinkedIds(said.captured(1)))
            if (id.startsWith(QStringLiteral("frm"))) named.insert(id);
        QSet<QString> reset;
        for (const FormInfo& f : FormsOf(family))
            if (FormBytesDiffer(before, opened, f))
                reset.insert(QString::fromLatin1(f.name.data(), qsizetype(f.name.size())));
        QCOMPARE(named, reset);

        WizardAnswers answers;
        answers.PresentChannels = FirstChannels(family == Family::Rpn ? 18 : 14);
        answers.PedChannels = WithChannel(0, 3, true);
        KeyImage finished = opened;
        CreateBuffer(finished, family, answers);
        static const QRegularExpression leaves(
            QStringLiteral("wizard (keeps|leaves this form|does not set|never sets)"));
        for (const FormInfo& f : FormsOf(family)) {
            const QString name = QString::fromLatin1(f.name.data(), qsizetype(f.name.size()));
            if (TopicOf(help, name).text.simplified().contains(leaves))
                QVERIFY2(!FormBytesDiffer(before, finished, f), qPrintable(name));
        }
    }

    // The worked example of a first key, its wizard answers run through the wizard's rules:
    // the matrix the wizard leaves, the pairs the reader is told to tick, the clean check and
    // the report excerpt the topic shows are what the program gives.
    void theFirstKeyExampleIsWhatTheProgramMakes_data() { AddFamilyRows(); }
    void theFirstKeyExampleIsWhatTheProgramMakes() {
        QFETCH(int, model);
        Shell shell(model);
        const Family family = FamilyOf(model);
        const HelpTopic& example = TopicOf(OpenHelp(shell), QStringLiteral("first-key"));
        KeyImage image = shell.state.DefaultBuffer();
        NewBuffer(image, shell.state.DefaultBuffer(), model, true);
        WizardAnswers answers;
        if (family == Family::Rpn) {
            answers.PresentChannels = FirstChannels(18);
            answers.RpnFyaOption = 0;
            answers.FyaChannels = WriteRpnFyaAnswer(image, {0, {true, false, true, false}});
            answers.UnusedChannels = Channels({10, 12, 17, 18});
            answers.PedChannels = Channels({13, 14, 15, 16});
        } else {
            const bool vtr = family == Family::Vtr;
            answers.PresentChannels = FirstChannels(14);
            if (!vtr) answers.UnusedChannels = ~FirstChannels(14);
            FyaAssignments pairs = ReadFyaAnswer(image, family);
            for (FyaPair& p : pairs.pairs) p.enabled = false;
            const auto arrow = [](int olp, int green, int opposing) {
                FyaPair p;
                p.olpChannel = static_cast<std::uint8_t>(olp);
                p.enabled = true;
                p.flashRateDetect = true;
                p.protectedChannel = static_cast<std::uint8_t>(green);
                p.opposingChannel = static_cast<std::uint8_t>(opposing);
                p.yellowTrapDetect = true;
                return p;
            };
            pairs.pairs[0] = arrow(13, 1, vtr ? 2 : 3);
            pairs.pairs[1] = arrow(14, vtr ? 7 : 2, vtr ? 8 : 4);
            answers.FyaChannels = WriteFyaAnswer(image, family, pairs);
            answers.PedChannels = vtr ? Channels({3, 6, 9, 12}) : Channels({5, 6, 11, 12});
        }
        CreateBuffer(image, family, answers);
        QCOMPARE(DecodePermissives(image, family), DefaultPermissives(family));

        static const QRegularExpression paragraph(
            QStringLiteral("<p id=\"first-key-pairs\">(.*?)</p>"),
            QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression pair(QStringLiteral("(\\d+)-(\\d+)"));
        Permissives permissives = DecodePermissives(image, family);
        int ticked = 0;
        for (auto it = pair.globalMatch(paragraph.match(example.html).captured(1)); it.hasNext();
             ++ticked) {
            const QRegularExpressionMatch m = it.next();
            permissives.set(m.captured(1).toInt(), m.captured(2).toInt(), true);
        }
        QVERIFY(ticked > 0);
        EncodePermissives(permissives, family, image);
        SetBufferCRC(image);

        const QStringList check = TrimmedLines(CheckReport(shell, image));
        const QStringList checkSaid = PreLines(example, QStringLiteral("first-key-check"));
        QVERIFY(!checkSaid.isEmpty());
        for (const QString& line : checkSaid)
            QVERIFY2(check.contains(line), qPrintable(check.join('\n')));
        ReportContext context;
        context.targetModel = model;
        context.targetType = shell.state.options.TargetType;
        const QStringList report =
            TrimmedLines(QString::fromStdString(BufferReport(image, context)));
        const QStringList reportSaid = PreLines(example, QStringLiteral("first-key-report"));
        QVERIFY(!reportSaid.isEmpty());
        for (const QString& line : reportSaid)
            QVERIFY2(report.contains(line), qPrintable(line + "\n\n" + report.join('\n')));
    }

    // Numbers in a check topic are written as the finding shows them.
    void theFormatVersionTopicQuotesTheFindingsNumber_data() { AddFamilyRows(); }
    void theFormatVersionTopicQuotesTheFindingsNumber() {
        QFETCH(int, model);
        Shell shell(model);
        KeyImage image = shell.state.DefaultBuffer();
        image[0] = 0x77;
        const QRegularExpressionMatch shown =
            QRegularExpression(QStringLiteral("program version \\((\\d+)\\)"))
                .match(CheckReport(shell, image));
        QVERIFY(shown.hasMatch());
        const QString text =
            TopicOf(OpenHelp(shell), QStringLiteral("check-format-version")).text.simplified();
        QVERIFY2(text.contains(QRegularExpression("\\(" + shown.captured(1) + "[,)]")),
                 qPrintable(text));
    }

    // The check log answers to the keys its topics name, and to them alone.
    void theCheckLogKeysAreTheOnesTheHelpNames() {
        Shell shell(8);
        InstallHelpKeys(*shell.window);
        HelpWindow* help = OpenHelp(shell);
        static const QRegularExpression kbd(QStringLiteral("<kbd>([^<]+)</kbd>"));
        QSet<QString> named;
        for (const char* id : {"parameter-check", "frmLog"})
            for (auto it = kbd.globalMatch(TopicOf(help, id).html); it.hasNext();)
                named.insert(it.next().captured(1));
        QCOMPARE(named, (QSet<QString>{"Enter", "F1"}));
        help->close();

        KeyImage image = shell.state.DefaultBuffer();
        image[0] = 0;
        CheckReport(shell, image);
        auto* log = qobject_cast<ReportWindow*>(shell.window->findChildWindow(kLogWindowName));
        QTextEdit* box = log->textBox();
        box->setFocus();
        box->setTextCursor(QTextCursor(box->document()->findBlockByNumber(3)));
        QTest::keyClick(box, Qt::Key_F1);
        QCOMPARE(shell.window->helpWindow()->currentAnchor(),
                 QStringLiteral("check-format-version"));
        shell.window->helpWindow()->close();
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(shell.window->activeChildWindow()->objectName(), QStringLiteral("frmRpnUnitData"));
    }

    // The Comm 1 fix the help gives can be done in the program, DTR included.
    void theCommPortFixWorksWithTheFormsOwnButtons() {
        Shell shell(8);
        KeyImage image = shell.state.DefaultBuffer();
        image[76] = 0x14;  // 9600 baud, even parity, DTR on
        SetBufferCRC(image);
        QVERIFY(CheckReport(shell, image).contains(QStringLiteral("Comm 1 Port Settings")));
        ParameterForm* form = OpenParameterForm(*shell.window, "frmRpnUnitData");
        QVERIFY(form);
        // Baud rate and parity alone keep DTR: the box is hidden.
        QVERIFY(form->findChild<QWidget*>(QStringLiteral("chkDtrEnable(1)"))->isHidden());
        form->cmdSavetoBuffer_Click();
        QCOMPARE(shell.state.KeyBuffer()[76], std::uint8_t{0x14});
        const QString fix =
            TopicOf(OpenHelp(shell), QStringLiteral("check-comm-port")).text.simplified();
        QVERIFY(fix.contains(QStringLiteral("Set to Default")));
        form->cmdDefault_Click();
        form->cmdSavetoBuffer_Click();
        QCOMPARE(shell.state.KeyBuffer()[76], std::uint8_t{0x10});
        QVERIFY(!CheckReport(shell, shell.state.KeyBuffer())
                     .contains(QStringLiteral("Comm 1 Port Settings")));
    }

    void linesWithoutAFindingKeepTheWindowsOwnKeys() {
        Shell shell(40);
        InstallHelpKeys(*shell.window);
        KeyImage image = testing::check_cases::CleanVtr();
        image[0] = 0;
        shell.state.setKeyBuffer(image);
        ParameterCheckCommand(*shell.window);
        auto* log = qobject_cast<ReportWindow*>(shell.window->findChildWindow(kLogWindowName));
        QVERIFY(log);
        QTextEdit* box = log->textBox();
        // The head line: no finding, so F1 shows the log window's topic and Enter opens nothing.
        box->setFocus();
        box->setTextCursor(QTextCursor(box->document()->findBlockByNumber(0)));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(shell.window->childWindows().size(), 1);
        QTest::keyClick(box, Qt::Key_F1);
        QCOMPARE(shell.window->helpWindow()->currentAnchor(), QStringLiteral("frmLog"));
        auto* links = log->findChild<FindingLinks*>();
        std::unique_ptr<QMenu> menu(links->contextMenuAt(box->cursorRect().center()));
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("mnuFindingForm")));
        // Another text in the same window has no findings of the old one.
        log->setReportText(QStringLiteral("\r\n\r\n\r\nERROR: not from a check\r\n"));
        QVERIFY(!links->findingAt(3));
        // A double-click on a finding line of a fresh check opens the form.
        ParameterCheckCommand(*shell.window);
        QVERIFY(links->findingAt(3));
        const QRect at = box->cursorRect(QTextCursor(box->document()->findBlockByNumber(3)));
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, at.center());
        QCOMPARE(shell.window->activeChildWindow()->objectName(), QStringLiteral("frmVtrUnitData"));
    }

    void f1ShowsTheTopicOfTheWindowItIsPressedIn() {
        Shell shell(40);
        InstallHelpKeys(*shell.window);
        shell.window->activateWindow();
        // The main window and the start panel in it: the main window's topic.
        QTest::keyClick(shell.window.get(), Qt::Key_F1);
        HelpWindow* help = shell.window->helpWindow();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmMain"));
        help->showTopic(QStringLiteral("contents"));
        StartPanel* start = InstallStartPanel(*shell.window);
        QTest::keyClick(start->findChild<QPushButton*>(QStringLiteral("cmdStartNew")), Qt::Key_F1);
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmMain"));

        // A form: its topic, also from a control inside a frame named "frm..." of its own.
        ParameterForm* form = OpenParameterForm(*shell.window, "frmVtrFieldCheck");
        QVERIFY(form);
        auto* box = form->findChild<QCheckBox*>(QStringLiteral("chkIEnable(7)"));
        QCOMPARE(box->parentWidget()->objectName(), QStringLiteral("frmCh(2)"));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F1);
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmVtrFieldCheck"));
        // A message box the form asks: the form's topic, although the box belongs to the main
        // window.
        help->showTopic(QStringLiteral("contents"));
        shell.window->activateWindow();
        box->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), box, kWindowWaitMs);
        QString fromBox;
        OnNextModal([&](QWidget* modal) {
            QTest::keyClick(modal, Qt::Key_F1);
            if (HelpWindow* shown = shell.window->helpWindow()) fromBox = shown->currentAnchor();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        DesktopDialogs(shell.window.get())
            .inform(QStringLiteral("Field Check"), QStringLiteral("A question of the form"));
        QCOMPARE(fromBox, QStringLiteral("frmVtrFieldCheck"));
        help = shell.window->helpWindow();
        if (!help) {
            QTest::keyClick(box, Qt::Key_F1);
            help = shell.window->helpWindow();
        }
        QVERIFY(help);

        // The form's Help button: its topic too, beside Close, reached with Alt+L.
        ParameterForm* clearance = OpenParameterForm(*shell.window, "frmVtrClearance");
        auto* button = clearance->findChild<QPushButton*>(QStringLiteral("cmdHelp"));
        QVERIFY(button && button->isVisibleTo(clearance));
        QCOMPARE(QKeySequence::mnemonic(button->text()),
                 QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_L)));
        for (const char* other : {"cmdSavetoBuffer", "cmdDefault", "cmdClose"}) {
            QVERIFY(QKeySequence::mnemonic(
                        clearance->findChild<QPushButton*>(QString::fromLatin1(other))->text()) !=
                    QKeySequence::mnemonic(button->text()));
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmVtrClearance"));
        // The Help button is not a default button: Enter in the form still means Close.
        QVERIFY(!button->autoDefault() && !button->isDefault());

        // Another child window: its object name.
        FakeForm* dump = OpenFakeForm(*shell.window, QStringLiteral("frmKeyDump"));
        dump->setFocus();
        QTest::keyClick(dump, Qt::Key_F1);
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmKeyDump"));
        QVERIFY(shell.dialogs.calls().empty());
    }

    // At the first start no main window is there yet: F1 in the target dialog opens the
    // topic from the help file of the family being chosen.
    void f1InTheFirstStartTargetDialog() {
        TargetDialog dialog(0);
        dialog.findChild<QComboBox*>(QStringLiteral("cmbTarget"))->setCurrentIndex(4);  // 7740RPN
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_F1);
        HelpWindow* help = dialog.helpWindow();
        QVERIFY(help && help->isVisible());
        QCOMPARE(QFileInfo(help->fileName()).fileName(), QStringLiteral("rpnhelp.hlp"));
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmConfigTarget"));
    }

    void helpOverAModalDialogCanBeUsed() {
        Shell shell(40);
        InstallHelpKeys(*shell.window);
        QPointer<HelpWindow> help;
        bool parentedToDialog = false;
        OnNextModal([&](QWidget* dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("frmConfigCRC"));
            QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(focus, Qt::Key_F1);
            help = shell.window->helpWindow();
            parentedToDialog = help && help->parentWidget() == dialog && help->isVisible();
            if (help) QCOMPARE(help->currentAnchor(), QStringLiteral("frmConfigCRC"));
            dialog->close();
        });
        shell.window->mnuFileCRC_Click();
        QVERIFY(parentedToDialog);
        // The help window went with the dialog; the next F1 makes a new one.
        QTRY_VERIFY_WITH_TIMEOUT(!help, kWindowWaitMs);
        QTest::keyClick(shell.window.get(), Qt::Key_F1);
        QVERIFY(shell.window->helpWindow() && shell.window->helpWindow()->isVisible());
        QVERIFY(!shell.window->helpWindow()->parentWidget());
    }

    void searchFindsAWordOnlyOneTopicHoldsAndMarksIt() {
        Shell shell(40);
        HelpWindow* help = OpenHelp(shell);
        QVERIFY(help);
        // A word (of six letters or more) that exactly one topic holds, whatever the content.
        std::map<QString, std::set<int>> holders;
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{6,}"));
        for (int i = 0; i < static_cast<int>(help->topics().size()); ++i) {
            for (auto it = word.globalMatch(help->topics()[static_cast<std::size_t>(i)].text);
                 it.hasNext();)
                holders[it.next().captured(0).toLower()].insert(i);
        }
        QString unique;
        int holder = -1;
        for (const auto& [w, topics] : holders) {
            if (topics.size() != 1) continue;
            // Not part of a longer word somewhere else.
            int containing = 0;
            for (const HelpTopic& t : help->topics())
                containing += t.text.contains(w, Qt::CaseInsensitive) ? 1 : 0;
            if (containing != 1) continue;
            unique = w;
            holder = *topics.begin();
            break;
        }
        QVERIFY(!unique.isEmpty());

        // Typed word by word: the list follows the typing.
        auto* search = help->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
        auto* results = help->findChild<QListWidget*>(QStringLiteral("lstResults"));
        QTest::keyClicks(search, unique.toUpper());
        QCOMPARE(results->count(), 1);
        const HelpTopic& topic = help->topics()[static_cast<std::size_t>(holder)];
        QCOMPARE(results->item(0)->text(), topic.title);
        QCOMPARE(help->currentAnchor(), topic.anchor);
        QCOMPARE(help->markedWords(), QStringList{unique.toUpper()});
        auto* view = help->findChild<QTextBrowser*>(QStringLiteral("txtHelp"));
        QVERIFY(!view->extraSelections().isEmpty());
        for (const QTextEdit::ExtraSelection& s : view->extraSelections())
            QCOMPARE(s.cursor.selectedText().toLower(), unique);
        // One topic at a time: the text shown is that topic's alone.
        QCOMPARE(view->toPlainText().simplified(), topic.text.simplified());

        // Two words: only topics holding both; a word nowhere gives none.
        QCOMPARE(help->search(unique + QStringLiteral(" zebrafinch")), QStringList());
        QCOMPARE(results->count(), 1);
        QCOMPARE(results->item(0)->flags(), Qt::NoItemFlags);
        QVERIFY(view->extraSelections().isEmpty());
        // A topic with the word in its title comes first.
        const QStringList clearance = help->search(QStringLiteral("clearance"));
        QVERIFY(clearance.size() > 1);
        QVERIFY2(clearance.front().contains(QStringLiteral("clearance"), Qt::CaseInsensitive),
                 qPrintable(clearance.join(QStringLiteral(", "))));
        // Clearing the words clears the marks of the topic still shown.
        help->search(unique);
        QVERIFY(!view->extraSelections().isEmpty());
        search->clear();
        QCOMPARE(results->count(), 0);
        QVERIFY(view->extraSelections().isEmpty());
        // From the contents list a topic shows without marks.
        help->showTopic(QStringLiteral("contents"));
        QVERIFY(view->extraSelections().isEmpty());
    }

    // The words people use find the topic that answers them first.
    void searchPutsTheAnsweringTopicFirst_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("first");
        QTest::newRow("a title's words") << 40 << "minimum flash"
                                         << "frmVtrUnitData";
        QTest::newRow("another family's word") << 40 << "red fail"
                                               << "frmVtrLOS";
        QTest::newRow("the family's own word") << 8 << "red fail"
                                               << "frmRpnRedFail";
        QTest::newRow("a question") << 40 << "what is a permissive"
                                    << "frmVtrPermissives";
        QTest::newRow("a question in another family") << 50 << "What is a permissive?"
                                                      << "frmVtr2Permissives1";
        QTest::newRow("one word for two") << 50 << "hostname"
                                          << "frmVtr2UnitData";
        QTest::newRow("a task") << 8 << "how do I write a key"
                                << "key-operations";
        QTest::newRow("a synonym") << 40 << "conflict"
                                   << "frmVtrPermissives";
        QTest::newRow("a term of the trade") << 40 << "yellow trap"
                                             << "g-yellow-trap";
        QTest::newRow("a phrase before scattered words") << 40 << "flash rate"
                                                         << "frmVtrFYA";
        QTest::newRow("a whole word before part of one") << 40 << "port"
                                                         << "port-settings";
    }
    void searchPutsTheAnsweringTopicFirst() {
        QFETCH(int, model);
        QFETCH(QString, query);
        QFETCH(QString, first);
        Shell shell(model);
        HelpWindow* help = OpenHelp(shell);
        const QStringList found = help->search(query);
        QVERIFY(!found.isEmpty());
        const int expected = help->topicIndex(first);
        QVERIFY(expected >= 0);
        QCOMPARE(help->currentAnchor(), help->topics()[static_cast<std::size_t>(expected)].anchor);
        QCOMPARE(found.front(), help->topics()[static_cast<std::size_t>(expected)].title);
    }

    void searchWordsLeaveOutTheCommonWordsOfAQuestion() {
        QCOMPARE(SearchWords(QStringLiteral("How do I write a Key?")),
                 (QStringList{"write", "key"}));
        QCOMPARE(SearchWords(QStringLiteral("Don't Walk")), (QStringList{"don't", "walk"}));
        // Nothing but common words: they are all there is to look for.
        QCOMPARE(SearchWords(QStringLiteral("what is it")), (QStringList{"what", "is", "it"}));
    }

    void backWalksThroughTheTopicsOpenedOnly() {
        Shell shell(40);
        HelpWindow* help = OpenHelp(shell);
        help->showTopic(QStringLiteral("frmVtrLOS"));
        auto* search = help->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
        auto* results = help->findChild<QListWidget*>(QStringLiteral("lstResults"));
        // Typing shows topics as it goes; none of them is on the way back.
        QTest::keyClicks(search, QStringLiteral("clearance"));
        QVERIFY(help->currentAnchor() != QStringLiteral("frmVtrLOS"));
        help->goBack();
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmVtrLOS"));
        // A topic chosen from the list is opened: back leads from it to the one before.
        search->clear();
        QTest::keyClicks(search, QStringLiteral("yellow"));
        results->setCurrentRow(2);
        const QString chosen = help->currentAnchor();
        help->showTopic(QStringLiteral("frmVtrFYA"));
        help->goBack();
        QCOMPARE(help->currentAnchor(), chosen);
        help->goBack();
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmVtrLOS"));
        // Enter in the words box opens the topic shown.
        search->clear();
        QTest::keyClicks(search, QStringLiteral("hostname"));
        QTest::keyClick(search, Qt::Key_Return);
        help->showTopic(QStringLiteral("glossary"));
        help->goBack();
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmVtrUnitData"));
    }

    void linksMoveBetweenTopicsAndOutToTheBrowser() {
        Shell shell(50);
        HelpWindow* help = OpenHelp(shell);
        QVERIFY(help);
        QList<QUrl> opened;
        help->setExternalOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        auto* view = help->findChild<QTextBrowser*>(QStringLiteral("txtHelp"));
        emit view->anchorClicked(QUrl(QStringLiteral("#frmVtr2LOS")));
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmVtr2LOS"));
        emit view->anchorClicked(QUrl(QStringLiteral("vtr2help.hlp#check-virtual-hdsp-enabled")));
        QCOMPARE(help->currentAnchor(), QStringLiteral("check-virtual-hdsp-enabled"));
        QVERIFY(opened.isEmpty());
        emit view->anchorClicked(QUrl(QStringLiteral("https://example.org/manual")));
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/manual"))});
        QCOMPARE(help->currentAnchor(), QStringLiteral("check-virtual-hdsp-enabled"));
        // Back retraces the way: the LOS topic, then where the window started.
        auto* back = help->findChild<QPushButton*>(QStringLiteral("cmdBack"));
        QVERIFY(back && back->isEnabled());
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmVtr2LOS"));
        help->goBack();
        QCOMPARE(help->currentAnchor(), QStringLiteral("contents"));
        QVERIFY(!back->isEnabled());
        help->showTopic(QStringLiteral("check-virtual-hdsp-enabled"));
        // An id nobody has changes nothing.
        QVERIFY(!help->showTopic(QStringLiteral("no-such-topic")));
        QCOMPARE(help->currentAnchor(), QStringLiteral("check-virtual-hdsp-enabled"));
    }

    // The pictures a topic names are found beside the help file and shown.
    void aTopicShowsItsPictures() {
        Shell shell(50);
        HelpWindow* help = OpenHelp(shell);
        QVERIFY(help->showTopic(QStringLiteral("frmVtr2FYA")));
        auto* view = help->findChild<QTextBrowser*>(QStringLiteral("txtHelp"));
        for (const char* picture : {"help/Vtr2/frmVtr2FYA.png", "help/fya-head.png"}) {
            const QVariant data = view->loadResource(QTextDocument::ImageResource,
                                                     QUrl(QString::fromLatin1(picture)));
            QImage shown = data.value<QImage>();
            if (shown.isNull()) shown = QImage::fromData(data.toByteArray());
            QVERIFY2(!shown.isNull(), picture);
        }
    }

    void helpWindowClosesWithEscapeAndComesBackWhereItWas() {
        Shell shell(7);
        HelpWindow* help = OpenHelp(shell);
        QVERIFY(help);
        const QRect place(140, 90, 700, 520);
        help->setGeometry(place);
        help->activateWindow();
        QTest::keyClick(help, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!shell.window->helpWindow(), kWindowWaitMs);
        help = OpenHelp(shell);
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->geometry().size(), place.size());
        QCOMPARE(help->geometry().topLeft(), place.topLeft());
        // F1 inside the help window does not replace what it shows.
        help->showTopic(QStringLiteral("frmRpnRedFail"));
        InstallHelpKeys(*shell.window);
        QTest::keyClick(help->findChild<QTextBrowser*>(QStringLiteral("txtHelp")), Qt::Key_F1);
        QCOMPARE(help->currentAnchor(), QStringLiteral("frmRpnRedFail"));
    }

    void parseHelpTopicsSplitsAtEachHeading() {
        const std::vector<HelpTopic> topics = ParseHelpTopics(
            QStringLiteral("<html><body><h1>Title</h1><p>before</p>"
                           "<h2 id=\"a\">First <i>one</i></h2><p>alpha <a name=\"inner\"></a>"
                           "<a href=\"#b\">to b</a></p>"
                           "<h2 class=\"x\" id=\"b\">Second</h2><p>beta</p></body></html>"));
        QCOMPARE(topics.size(), std::size_t{2});
        QCOMPARE(topics[0].anchor, QStringLiteral("a"));
        QCOMPARE(topics[0].title, QStringLiteral("First one"));
        QCOMPARE(topics[0].anchors, (QStringList{QStringLiteral("a"), QStringLiteral("inner")}));
        QCOMPARE(topics[0].links, QStringList{QStringLiteral("#b")});
        QVERIFY(!topics[0].text.contains(QStringLiteral("before")));
        QVERIFY(!topics[0].text.contains(QStringLiteral("beta")));
        QCOMPARE(topics[1].anchor, QStringLiteral("b"));
        QVERIFY(!topics[1].html.contains(QStringLiteral("</body>")));
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(HelpTopicsTest)
#include "help_topics_test.moc"
