#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

namespace corvane {

// The help viewer: a family's help file (HTML whose sections start at <h2 id="...">), with a
// contents list and a search over the sections' text.
class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    bool load(const QString& path);
    QString fileName() const { return fileName_; }
    // Section titles in file order.
    QStringList contents() const;
    // Titles of the sections whose text holds every word of the query (any case).
    QStringList search(const QString& query);
    void showContents();
    void showSection(int index);
    QString currentAnchor() const { return anchor_; }

  private:
    struct Section {
        QString anchor;
        QString title;
        QString text;
    };
    void runSearch();

    QString fileName_;
    QString anchor_;
    std::vector<Section> sections_;
    std::vector<int> results_;
    QTabWidget* tabs_;
    QListWidget* lstContents_;
    QLineEdit* txtSearch_;
    QListWidget* lstResults_;
    QTextBrowser* txtHelp_;
};

}  // namespace corvane
