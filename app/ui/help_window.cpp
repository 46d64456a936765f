#include "app/ui/help_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include "app/ui/icons.h"

namespace corvane {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Corvane Help"));
    setWindowIcon(QIcon(LogoPixmap(64)));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabHelp"));

    lstContents_ = new QListWidget(tabs_);
    lstContents_->setObjectName(QStringLiteral("lstContents"));
    tabs_->addTab(lstContents_, QStringLiteral("&Contents"));

    auto* searchPage = new QWidget(tabs_);
    txtSearch_ = new QLineEdit(searchPage);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    txtSearch_->setPlaceholderText(QStringLiteral("Words to find"));
    txtSearch_->setClearButtonEnabled(true);
    auto* find = new QPushButton(QStringLiteral("&Find"), searchPage);
    find->setObjectName(QStringLiteral("cmdFind"));
    lstResults_ = new QListWidget(searchPage);
    lstResults_->setObjectName(QStringLiteral("lstResults"));
    auto* row = new QHBoxLayout;
    row->addWidget(txtSearch_, 1);
    row->addWidget(find);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addLayout(row);
    searchLayout->addWidget(lstResults_, 1);
    tabs_->addTab(searchPage, QStringLiteral("&Search"));

    txtHelp_ = new QTextBrowser(this);
    txtHelp_->setObjectName(QStringLiteral("txtHelp"));
    txtHelp_->setOpenExternalLinks(true);

    auto* split = new QSplitter(this);
    split->addWidget(tabs_);
    split->addWidget(txtHelp_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 560});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(split);
    resize(860, 600);

    connect(lstContents_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) showSection(row);
    });
    connect(lstResults_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < static_cast<int>(results_.size())) showSection(results_[row]);
    });
    connect(txtSearch_, &QLineEdit::returnPressed, this, &HelpWindow::runSearch);
    connect(find, &QPushButton::clicked, this, &HelpWindow::runSearch);
}

bool HelpWindow::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QString html = QString::fromUtf8(file.readAll());
    fileName_ = path;
    sections_.clear();
    static const QRegularExpression heading(
        QStringLiteral("<h2[^>]*id=\"([^\"]+)\"[^>]*>(.*?)</h2>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QList<QRegularExpressionMatch> matches;
    for (auto it = heading.globalMatch(html); it.hasNext();) matches << it.next();
    for (int i = 0; i < matches.size(); ++i) {
        const int start = matches[i].capturedStart();
        const int end = i + 1 < matches.size() ? matches[i + 1].capturedStart() : html.size();
        Section s;
        s.anchor = matches[i].captured(1);
        s.title = QTextDocumentFragment::fromHtml(matches[i].captured(2)).toPlainText().trimmed();
        s.text = QTextDocumentFragment::fromHtml(html.mid(start, end - start)).toPlainText();
        sections_.push_back(s);
    }
    txtHelp_->setHtml(html);
    lstContents_->clear();
    lstContents_->addItems(contents());
    lstResults_->clear();
    results_.clear();
    return true;
}

QStringList HelpWindow::contents() const {
    QStringList out;
    for (const Section& s : sections_) out << s.title;
    return out;
}

QStringList HelpWindow::search(const QString& query) {
    txtSearch_->setText(query);
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    results_.clear();
    QStringList titles;
    if (!words.isEmpty()) {
        for (int i = 0; i < static_cast<int>(sections_.size()); ++i) {
            bool all = true;
            for (const QString& w : words) {
                if (!sections_[i].text.contains(w, Qt::CaseInsensitive)) {
                    all = false;
                    break;
                }
            }
            if (all) {
                results_.push_back(i);
                titles << sections_[i].title;
            }
        }
    }
    lstResults_->clear();
    lstResults_->addItems(titles);
    if (titles.isEmpty() && !words.isEmpty()) {
        lstResults_->addItem(QStringLiteral("(no topic found)"));
        lstResults_->item(0)->setFlags(Qt::NoItemFlags);
    }
    tabs_->setCurrentIndex(1);
    return titles;
}

void HelpWindow::runSearch() {
    search(txtSearch_->text());
}

void HelpWindow::showContents() {
    tabs_->setCurrentIndex(0);
    if (!sections_.empty()) showSection(0);
}

void HelpWindow::showSection(int index) {
    if (index < 0 || index >= static_cast<int>(sections_.size())) return;
    anchor_ = sections_[index].anchor;
    txtHelp_->scrollToAnchor(anchor_);
}

}  // namespace corvane
