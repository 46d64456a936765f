// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/help_window.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/ui/accessible_kinds.h"
#include "app/ui/icons.h"
#include "app/ui/plain_text.h"
#include "app/ui/settings.h"

namespace corvane {

namespace {

const QString kSettingsSection = QStringLiteral("help");
const QString kGeometryValue = QStringLiteral("geometry");
const QString kContentsTopic = QStringLiteral("contents");
const QString kWindowTitle = QStringLiteral("Corvane Help");

QString PlainText(const QString& html) {
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

QStringList Captures(const QRegularExpression& re, const QString& text) {
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();) out << it.next().captured(1);
    return out;
}

// Words of a question that say nothing about what is looked for.
bool IsCommonWord(const QString& word) {
    static const QStringList common{
        QStringLiteral("a"),    QStringLiteral("an"),    QStringLiteral("the"),
        QStringLiteral("what"), QStringLiteral("is"),    QStringLiteral("are"),
        QStringLiteral("how"),  QStringLiteral("do"),    QStringLiteral("does"),
        QStringLiteral("i"),    QStringLiteral("to"),    QStringLiteral("of"),
        QStringLiteral("my"),   QStringLiteral("can"),   QStringLiteral("which"),
        QStringLiteral("why"),  QStringLiteral("where"), QStringLiteral("when"),
        QStringLiteral("in"),   QStringLiteral("on"),    QStringLiteral("for"),
        QStringLiteral("and"),  QStringLiteral("or"),    QStringLiteral("it")};
    return common.contains(word);
}

// Where the tokens `words` stand one after the other in `tokens`.
bool HasPhrase(const QStringList& tokens, const QStringList& words) {
    if (words.isEmpty() || words.size() > tokens.size()) return false;
    for (qsizetype i = 0; i + words.size() <= tokens.size(); ++i) {
        bool all = true;
        for (qsizetype k = 0; k < words.size() && all; ++k) all = tokens[i + k] == words[k];
        if (all) return true;
    }
    return false;
}

// How well a short text (a title or an index keyword) answers the words: 4 when it is the
// words, 3 when it holds them as a phrase, 2 when it holds each as a whole word, 1 when it
// holds each at least as part of a word, 0 otherwise.
int ShortTextMatch(const QStringList& tokens, const QStringList& words) {
    if (tokens == words) return 4;
    if (HasPhrase(tokens, words)) return 3;
    bool whole = true;
    bool part = true;
    for (const QString& w : words) {
        whole = whole && tokens.contains(w);
        bool inAny = false;
        for (const QString& t : tokens) inAny = inAny || t.contains(w);
        part = part && inAny;
    }
    return whole ? 2 : part ? 1 : 0;
}

// The words of a text as written.
QStringList Tokens(const QString& text) {
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+(?:'[\\p{L}]+)?"));
    QStringList all;
    for (auto it = word.globalMatch(text); it.hasNext();) all << it.next().captured(0);
    return all;
}

}  // namespace

QStringList SearchWords(const QString& text) {
    const QStringList all = Tokens(text.toLower());
    QStringList kept;
    for (const QString& w : all)
        if (!IsCommonWord(w)) kept << w;
    return kept.isEmpty() ? all : kept;
}

std::vector<HelpTopic> ParseHelpTopics(const QString& html) {
    static const QRegularExpression heading(
        QStringLiteral("<h2[^>]*\\bid=\"([^\"]+)\"[^>]*>(.*?)</h2>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression anchor(QStringLiteral("\\b(?:id|name)=\"([^\"]+)\""),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression link(QStringLiteral("\\bhref=\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    qsizetype bodyEnd = html.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    if (bodyEnd < 0) bodyEnd = html.size();
    QList<QRegularExpressionMatch> matches;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < bodyEnd) matches << m;
    }
    std::vector<HelpTopic> topics;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const qsizetype start = matches[i].capturedStart();
        const qsizetype end = i + 1 < matches.size() ? matches[i + 1].capturedStart() : bodyEnd;
        HelpTopic t;
        t.anchor = matches[i].captured(1);
        t.title = PlainText(matches[i].captured(2)).simplified();
        t.html = html.mid(start, end - start);
        t.text = PlainText(t.html);
        t.anchors = Captures(anchor, t.html);
        t.links = Captures(link, t.html);
        topics.push_back(std::move(t));
    }
    return topics;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    ExposeAsWindow(this);
    setWindowTitle(kWindowTitle);
    setWindowIcon(QIcon(LogoPixmap(64)));
    openExternal_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabHelp"));

    lstContents_ = new QListWidget(tabs_);
    lstContents_->setObjectName(QStringLiteral("lstContents"));
    lstContents_->setAccessibleName(QStringLiteral("Help topics"));
    tabs_->addTab(lstContents_, QStringLiteral("&Contents"));

    auto* searchPage = new QWidget(tabs_);
    auto* searchLabel = new QLabel(QStringLiteral("&Words to find:"), searchPage);
    txtSearch_ = new QLineEdit(searchPage);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    txtSearch_->setClearButtonEnabled(true);
    searchLabel->setBuddy(txtSearch_);
    txtSearch_->setAccessibleName(QStringLiteral("Words to find"));
    lstResults_ = new QListWidget(searchPage);
    lstResults_->setObjectName(QStringLiteral("lstResults"));
    lstResults_->setAccessibleName(QStringLiteral("Topics found"));
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addWidget(searchLabel);
    searchLayout->addWidget(txtSearch_);
    searchLayout->addWidget(lstResults_, 1);
    tabs_->addTab(searchPage, QStringLiteral("&Search"));

    txtHelp_ = new QTextBrowser(this);
    txtHelp_->setObjectName(QStringLiteral("txtHelp"));
    txtHelp_->setAccessibleName(QStringLiteral("Help topic"));
    // Links are followed here: "#id" shows that topic, anything else goes to the browser.
    txtHelp_->setOpenLinks(false);
    txtHelp_->setOpenExternalLinks(false);

    // Back to the topic shown before, as a browser goes back (also Alt+Left).
    auto* topicPane = new QWidget(this);
    cmdBack_ = new QPushButton(QStringLiteral("< &Back"), topicPane);
    cmdBack_->setObjectName(QStringLiteral("cmdBack"));
    cmdBack_->setEnabled(false);
    auto* backRow = new QHBoxLayout;
    backRow->addWidget(cmdBack_);
    backRow->addStretch();
    auto* topicLayout = new QVBoxLayout(topicPane);
    topicLayout->setContentsMargins(0, 0, 0, 0);
    topicLayout->addLayout(backRow);
    topicLayout->addWidget(txtHelp_, 1);
    auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    connect(back, &QShortcut::activated, this, &HelpWindow::goBack);
    connect(cmdBack_, &QPushButton::clicked, this, &HelpWindow::goBack);

    auto* split = new QSplitter(this);
    split->setObjectName(QStringLiteral("splHelp"));
    split->addWidget(tabs_);
    split->addWidget(topicPane);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 620});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(split);
    resize(960, 640);
    const QByteArray geometry =
        QByteArray::fromBase64(ReadSetting(kSettingsSection, kGeometryValue).toLatin1());
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        // The first time: at the right of the screen, so the window asked about stays in view.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(std::max(area.left(), area.right() - frameGeometry().width()), area.top());
        }
    }

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    connect(lstContents_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) display(row, {});
    });
    connect(lstResults_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= static_cast<int>(results_.size())) return;
        display(results_[row], searchWords_);
        const QString& place = resultAnchors_[static_cast<std::size_t>(row)];
        if (!place.isEmpty() && place != anchor_) txtHelp_->scrollToAnchor(place);
    });
    connect(txtSearch_, &QLineEdit::textChanged, this, &HelpWindow::runSearch);
    // Choosing the Search tab is choosing to type: the words box takes the keys.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 && isVisible()) txtSearch_->setFocus(Qt::TabFocusReason);
    });
    // Enter takes the reader from the words to the topics found.
    // Enter takes the reader from the words to the topics found, and opens the one shown.
    connect(txtSearch_, &QLineEdit::returnPressed, this, [this] {
        if (results_.empty()) return;
        openShownTopic();
        lstResults_->setFocus();
    });
    connect(txtHelp_, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
}

HelpWindow::~HelpWindow() {
    // Closed with a dialog it was opened over, the window goes without a close event.
    if (isVisible()) keepGeometry();
}

bool HelpWindow::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QString html = QString::fromUtf8(file.readAll());
    fileName_ = path;
    // The pictures are named from the help file's folder (help/Vtr/frmMain.png).
    txtHelp_->setSearchPaths({QFileInfo(path).absolutePath()});
    sections_ = ParseHelpTopics(html);
    // The file's style sheets apply to every topic shown on its own.
    static const QRegularExpression style(
        QStringLiteral("<style[^>]*>.*?</style>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    head_.clear();
    const qsizetype firstTopic = html.indexOf(
        QRegularExpression(QStringLiteral("<h2"), QRegularExpression::CaseInsensitiveOption));
    for (auto it = style.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (firstTopic < 0 || m.capturedStart() < firstTopic) head_ += m.captured(0);
    }
    anchorTopics_.clear();
    for (int i = 0; i < static_cast<int>(sections_.size()); ++i) {
        // A topic's own id wins over the same id used inside another topic.
        anchorTopics_[sections_[i].anchor] = i;
    }
    for (int i = 0; i < static_cast<int>(sections_.size()); ++i)
        for (const QString& a : sections_[i].anchors) anchorTopics_.emplace(a, i);
    {
        const QSignalBlocker block(lstContents_);
        lstContents_->clear();
        lstContents_->addItems(contents());
        for (int i = 0; i < lstContents_->count(); ++i)
            lstContents_->item(i)->setToolTip(PlainToolTip(lstContents_->item(i)->text()));
    }
    lstResults_->clear();
    results_.clear();
    indexKeywords();
    anchor_.clear();
    current_ = -1;
    opened_ = -1;
    history_.clear();
    cmdBack_->setEnabled(false);
    txtHelp_->clear();
    return true;
}

void HelpWindow::goBack() {
    // From a topic a search shows, back is the topic opened before the search.
    if (opened_ >= 0 && current_ != opened_) {
        display(opened_, {});
        return;
    }
    if (history_.empty()) return;
    const int previous = history_.back();
    history_.pop_back();
    goingBack_ = true;
    display(previous, {});
    goingBack_ = false;
}

void HelpWindow::openShownTopic() {
    if (current_ < 0 || current_ == opened_) return;
    if (opened_ >= 0) history_.push_back(opened_);
    opened_ = current_;
    cmdBack_->setEnabled(!history_.empty());
}

void HelpWindow::indexKeywords() {
    const int index = topicIndex(QString::fromLatin1(kHelpIndexTopic));
    if (index >= 0) {
        static const QRegularExpression entry(
            QStringLiteral("<a\\s[^>]*href=\"#([^\"]+)\"[^>]*>(.*?)</a>"),
            QRegularExpression::CaseInsensitiveOption |
                QRegularExpression::DotMatchesEverythingOption);
        const QString& html = sections_[static_cast<std::size_t>(index)].html;
        for (auto it = entry.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int target = topicIndex(m.captured(1));
            // The index's own letter links are no keywords.
            if (target < 0 || target == index) continue;
            sections_[static_cast<std::size_t>(target)].keywords.push_back(
                {PlainText(m.captured(2)).simplified(), m.captured(1)});
        }
    }
    words_.clear();
    for (const HelpTopic& t : sections_) {
        TopicWords w{SearchWords(t.title), {}, SearchWords(t.text)};
        for (const HelpKeyword& k : t.keywords) w.keywords.push_back(SearchWords(k.words));
        words_.push_back(std::move(w));
    }
}

QStringList HelpWindow::contents() const {
    QStringList out;
    for (const HelpTopic& s : sections_) out << s.title;
    return out;
}

QStringList HelpWindow::search(const QString& query) {
    if (txtSearch_->text() != query) {
        const QSignalBlocker block(txtSearch_);
        txtSearch_->setText(query);
    }
    tabs_->setCurrentIndex(1);
    runSearch();
    QStringList titles;
    for (int i : results_) titles << sections_[static_cast<std::size_t>(i)].title;
    return titles;
}

void HelpWindow::runSearch() {
    const QStringList words = SearchWords(txtSearch_->text());
    // The words that count are marked in the topic, as they were typed.
    searchWords_.clear();
    for (const QString& typed : Tokens(txtSearch_->text()))
        if (words.contains(typed.toLower())) searchWords_ << typed;
    results_.clear();
    resultAnchors_.clear();
    struct Ranked {
        int place;  // the best of keyword and title (ShortTextMatch), 0 for the text only
        int text;   // phrase and whole words in the text
        int topic;
        QString anchor;  // where the best keyword leads
    };
    std::vector<Ranked> ranked;
    for (int i = 0; i < static_cast<int>(sections_.size()) && !words.isEmpty(); ++i) {
        const HelpTopic& t = sections_[static_cast<std::size_t>(i)];
        const TopicWords& tw = words_[static_cast<std::size_t>(i)];
        // A title or keyword that holds the words only as parts of longer words ranks with the
        // text, just above it.
        const int titleMatch = ShortTextMatch(tw.title, words);
        Ranked r{titleMatch > 1 ? titleMatch : 0, titleMatch == 1 ? 500 : 0, i, {}};
        for (std::size_t k = 0; k < tw.keywords.size(); ++k) {
            const int m = ShortTextMatch(tw.keywords[k], words);
            if (m == 1) r.text = 500;
            // A keyword beats a title that answers as well: it was put there for the purpose.
            if (m > 1 && m >= r.place) {
                r.place = m;
                r.anchor = t.keywords[k].anchor;
            }
        }
        // Every word must be in the topic somewhere.
        bool all = true;
        int whole = 0;
        int parts = 0;
        for (const QString& w : words) {
            const int n = static_cast<int>(tw.text.count(w));
            const int p = static_cast<int>(t.text.count(w, Qt::CaseInsensitive));
            if (p == 0 && r.place == 0) all = false;
            whole += std::min(n, 100);
            parts += std::min(p, 100);
        }
        if (!all) continue;
        r.text += (words.size() > 1 && HasPhrase(tw.text, words) ? 2000 : 0) + whole * 5 + parts;
        ranked.push_back(std::move(r));
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.place != b.place ? a.place > b.place : a.text > b.text;
    });
    QStringList titles;
    for (const Ranked& r : ranked) {
        results_.push_back(r.topic);
        resultAnchors_.push_back(r.anchor);
        titles << sections_[static_cast<std::size_t>(r.topic)].title;
    }
    const QSignalBlocker block(lstResults_);
    lstResults_->clear();
    lstResults_->addItems(titles);
    // Long titles are cut at the list's edge: the tip shows them whole.
    for (int i = 0; i < lstResults_->count(); ++i)
        lstResults_->item(i)->setToolTip(PlainToolTip(lstResults_->item(i)->text()));
    if (titles.isEmpty() && !searchWords_.isEmpty()) {
        lstResults_->addItem(QStringLiteral("(no topic found)"));
        lstResults_->item(0)->setFlags(Qt::NoItemFlags);
    }
    // The best guess shows at once, its words marked; the list offers the others. It is only
    // shown, not opened: what the typing passed through is not on the way back.
    if (!results_.empty()) {
        lstResults_->setCurrentRow(0);
        display(results_.front(), searchWords_, false);
        const QString& place = resultAnchors_.front();
        if (!place.isEmpty() && place != anchor_) txtHelp_->scrollToAnchor(place);
    } else {
        // Nothing found: the topic still shown holds no match, so it keeps no marks.
        markWords({});
    }
}

void HelpWindow::showContents() {
    tabs_->setCurrentIndex(0);
    if (!showTopic(kContentsTopic) && !sections_.empty()) showSection(0);
}

void HelpWindow::showSection(int index) {
    display(index, {});
}

int HelpWindow::topicIndex(const QString& anchor) const {
    const auto it = anchorTopics_.find(anchor);
    return it == anchorTopics_.end() ? -1 : it->second;
}

bool HelpWindow::showTopic(const QString& id) {
    const int index = topicIndex(id);
    if (index < 0) return false;
    display(index, {});
    if (id != sections_[static_cast<std::size_t>(index)].anchor) txtHelp_->scrollToAnchor(id);
    return true;
}

void HelpWindow::display(int index, const QStringList& marks, bool open) {
    if (index < 0 || index >= static_cast<int>(sections_.size())) return;
    const HelpTopic& topic = sections_[static_cast<std::size_t>(index)];
    if (open) {
        if (index != opened_ && opened_ >= 0 && !goingBack_) history_.push_back(opened_);
        opened_ = index;
    }
    current_ = index;
    cmdBack_->setEnabled(!history_.empty() || (opened_ >= 0 && current_ != opened_));
    anchor_ = topic.anchor;
    setWindowTitle(kWindowTitle + QStringLiteral(" - ") + topic.title);
    txtHelp_->setHtml(QStringLiteral("<html><head>") + head_ + QStringLiteral("</head><body>") +
                      topic.html + QStringLiteral("</body></html>"));
    {
        const QSignalBlocker block(lstContents_);
        lstContents_->setCurrentRow(index);
    }
    markWords(marks);
}

void HelpWindow::markWords(const QStringList& words) {
    marked_ = words;
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat format;
    format.setBackground(QColor(255, 236, 100));
    format.setForeground(Qt::black);
    QTextDocument* doc = txtHelp_->document();
    QTextCursor first;
    for (const QString& w : words) {
        for (QTextCursor c = doc->find(w); !c.isNull(); c = doc->find(w, c)) {
            marks.append({c, format});
            if (first.isNull() || c.position() < first.position()) first = c;
        }
    }
    txtHelp_->setExtraSelections(marks);
    if (!first.isNull()) {
        QTextCursor at(doc);
        at.setPosition(first.selectionStart());
        txtHelp_->setTextCursor(at);
        txtHelp_->ensureCursorVisible();
    } else {
        txtHelp_->moveCursor(QTextCursor::Start);
    }
}

void HelpWindow::followLink(const QUrl& url) {
    const bool local = url.scheme().isEmpty() &&
                       (url.path().isEmpty() || url.path() == QFileInfo(fileName_).fileName());
    if (local) {
        // Following a link from a topic a search shows opens that topic first, so that Back
        // comes back to it.
        openShownTopic();
        if (url.hasFragment()) showTopic(url.fragment());
        return;
    }
    if (openExternal_) openExternal_(url);
}

void HelpWindow::keepGeometry() const {
    WriteSetting(kSettingsSection, kGeometryValue, QString::fromLatin1(saveGeometry().toBase64()));
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    // Escape that reached the window itself (no shortcut took it): the same as the shortcut.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpWindow::hideEvent(QHideEvent* event) {
    keepGeometry();
    QWidget::hideEvent(event);
}

}  // namespace corvane
