// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTextBrowser;

namespace corvane {

// A keyword of the help's index: the words a reader may look for, and the place it leads to.
struct HelpKeyword {
    QString words;   // as the index writes it ("red fail")
    QString anchor;  // the topic's id, or an id inside the topic
};

// One topic of a help file: an <h2 id="..."> heading and everything up to the next one.
struct HelpTopic {
    QString anchor;                     // the heading's id
    QString title;                      // the heading's text
    QString html;                       // the topic's own HTML, heading included
    QString text;                       // the same as plain text, for the search
    QStringList anchors;                // every id and name inside the topic, its own id first
    QStringList links;                  // every href inside the topic, as written
    std::vector<HelpKeyword> keywords;  // the index entries that lead here (set by the window)
};

// The topic of a help file that is its A-Z index: each link in it is a keyword of the topic it
// leads to.
inline constexpr char kHelpIndexTopic[] = "index";

// The words of a search or a text as the search compares them: lower case, split at anything
// but letters, digits and an apostrophe inside a word, without the common words of a question
// ("what is a", "how do I") unless nothing else is left.
QStringList SearchWords(const QString& text);

// Splits a help file into its topics, in file order. Text before the first heading is not a
// topic.
std::vector<HelpTopic> ParseHelpTopics(const QString& html);

// The help viewer: a family's help file (HTML whose topics start at <h2 id="...">), with a
// contents list and a search that runs as the words are typed. One topic is shown at a time;
// links to "#id" show the topic that holds that id, other links open in the browser. The
// window keeps its place and size in the settings and closes with Escape.
class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    bool load(const QString& path);
    QString fileName() const { return fileName_; }
    const std::vector<HelpTopic>& topics() const { return sections_; }
    // Topic titles in file order.
    QStringList contents() const;
    // Titles of the topics that hold every word of the query (any case, common words of a
    // question left out), best first: a topic whose index keyword or title is the query comes
    // before one whose keyword or title holds its words, and that before one that has them in
    // its text only; whole words before parts of words, the words as a phrase before scattered
    // words. Fills the search list and shows the first topic without opening it.
    QStringList search(const QString& query);
    // The contents topic (id "contents", else the first topic).
    void showContents();
    void showSection(int index);
    // Shows the topic with that id, or the topic holding that anchor. False when none has it.
    bool showTopic(const QString& id);
    // Index of the topic that has that id or holds that anchor, -1 when none.
    int topicIndex(const QString& anchor) const;
    QString currentAnchor() const { return anchor_; }
    // The words marked in the topic shown (those of the search it was chosen from).
    QStringList markedWords() const { return marked_; }

    // The topic opened before the current one, as far back as the window has gone. Topics
    // shown while a search is typed are not on the way back until one is opened (chosen in
    // the list, Enter in the words box, or a link followed from it).
    void goBack();

    // How links to other places than this file are opened (the desktop's browser).
    void setExternalOpener(std::function<bool(const QUrl&)> open) {
        openExternal_ = std::move(open);
    }

  protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void runSearch();
    void followLink(const QUrl& url);
    // Shows a topic. `open` is false for a topic shown while a search is typed: it does not
    // count as a place the reader went to.
    void display(int index, const QStringList& marks, bool open = true);
    void openShownTopic();
    void indexKeywords();
    void markWords(const QStringList& words);
    void keepGeometry() const;

    QString fileName_;
    QString anchor_;
    QString head_;
    std::vector<HelpTopic> sections_;
    // Each topic's words as the search compares them: title, index keywords, whole text.
    struct TopicWords {
        QStringList title;
        std::vector<QStringList> keywords;
        QStringList text;
    };
    std::vector<TopicWords> words_;
    std::map<QString, int> anchorTopics_;
    std::vector<int> results_;
    std::vector<QString> resultAnchors_;  // the place inside each result a keyword leads to
    QStringList searchWords_;
    QStringList marked_;
    std::function<bool(const QUrl&)> openExternal_;
    QTabWidget* tabs_;
    QListWidget* lstContents_;
    QLineEdit* txtSearch_;
    QListWidget* lstResults_;
    QTextBrowser* txtHelp_;
    QPushButton* cmdBack_;
    int current_ = -1;  // the topic shown
    int opened_ = -1;   // the topic last opened; differs from current_ while a search shows one
    std::vector<int> history_;
    bool goingBack_ = false;
};

}  // namespace corvane
