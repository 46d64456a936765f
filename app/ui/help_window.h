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

// One topic of a help file: an <h2 id="..."> heading and everything up to the next one.
struct HelpTopic {
    QString anchor;       // the heading's id
    QString title;        // the heading's text
    QString html;         // the topic's own HTML, heading included
    QString text;         // the same as plain text, for the search
    QStringList anchors;  // every id and name inside the topic, its own id first
    QStringList links;    // every href inside the topic, as written
};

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
    // Titles of the topics whose text holds every word of the query (any case), those with
    // the words in their title first, then by how often they use them; fills the search list.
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

    // The topic shown before the current one, as far back as the window has gone.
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
    void display(int index, const QStringList& marks);
    void markWords(const QStringList& words);
    void keepGeometry() const;

    QString fileName_;
    QString anchor_;
    QString head_;
    std::vector<HelpTopic> sections_;
    std::map<QString, int> anchorTopics_;
    std::vector<int> results_;
    QStringList searchWords_;
    QStringList marked_;
    std::function<bool(const QUrl&)> openExternal_;
    QTabWidget* tabs_;
    QListWidget* lstContents_;
    QLineEdit* txtSearch_;
    QListWidget* lstResults_;
    QTextBrowser* txtHelp_;
    QPushButton* cmdBack_;
    int current_ = -1;
    std::vector<int> history_;
    bool goingBack_ = false;
};

}  // namespace corvane
