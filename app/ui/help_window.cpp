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

QStringList Words(const QString& query) {
    return query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

}  // namespace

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
        if (row >= 0 && row < static_cast<int>(results_.size()))
            display(results_[row], searchWords_);
    });
    connect(txtSearch_, &QLineEdit::textChanged, this, &HelpWindow::runSearch);
    // Choosing the Search tab is choosing to type: the words box takes the keys.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 && isVisible()) txtSearch_->setFocus(Qt::TabFocusReason);
    });
    // Enter takes the reader from the words to the topics found.
    connect(txtSearch_, &QLineEdit::returnPressed, this, [this] {
        if (!results_.empty()) lstResults_->setFocus();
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
            lstContents_->item(i)->setToolTip(lstContents_->item(i)->text());
    }
    lstResults_->clear();
    results_.clear();
    anchor_.clear();
    current_ = -1;
    history_.clear();
    cmdBack_->setEnabled(false);
    txtHelp_->clear();
    return true;
}

void HelpWindow::goBack() {
    if (history_.empty()) return;
    const int previous = history_.back();
    history_.pop_back();
    goingBack_ = true;
    display(previous, {});
    goingBack_ = false;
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
    searchWords_ = Words(txtSearch_->text());
    results_.clear();
    // Topics holding every word; those with the words in their title first, then those that
    // use them most, otherwise in file order.
    std::vector<std::pair<int, int>> ranked;  // (rank, topic)
    for (int i = 0; i < static_cast<int>(sections_.size()) && !searchWords_.isEmpty(); ++i) {
        const HelpTopic& t = sections_[static_cast<std::size_t>(i)];
        int hits = 0;
        bool inTitle = true;
        for (const QString& w : searchWords_) {
            const qsizetype n = t.text.count(w, Qt::CaseInsensitive);
            if (n == 0) {
                hits = 0;
                break;
            }
            hits += static_cast<int>(n);
            inTitle = inTitle && t.title.contains(w, Qt::CaseInsensitive);
        }
        if (hits > 0) ranked.emplace_back(-(hits + (inTitle ? 1000 : 0)), i);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList titles;
    for (const auto& [rank, i] : ranked) {
        results_.push_back(i);
        titles << sections_[static_cast<std::size_t>(i)].title;
    }
    const QSignalBlocker block(lstResults_);
    lstResults_->clear();
    lstResults_->addItems(titles);
    // Long titles are cut at the list's edge: the tip shows them whole.
    for (int i = 0; i < lstResults_->count(); ++i)
        lstResults_->item(i)->setToolTip(lstResults_->item(i)->text());
    if (titles.isEmpty() && !searchWords_.isEmpty()) {
        lstResults_->addItem(QStringLiteral("(no topic found)"));
        lstResults_->item(0)->setFlags(Qt::NoItemFlags);
    }
    // The best guess shows at once, its words marked; the list offers the others.
    if (!results_.empty()) {
        lstResults_->setCurrentRow(0);
        display(results_.front(), searchWords_);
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

void HelpWindow::display(int index, const QStringList& marks) {
    if (index < 0 || index >= static_cast<int>(sections_.size())) return;
    const HelpTopic& topic = sections_[static_cast<std::size_t>(index)];
    if (index != current_ && current_ >= 0 && !goingBack_) history_.push_back(current_);
    current_ = index;
    cmdBack_->setEnabled(!history_.empty());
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
