// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QPointer>
#include <QStringList>

class QLabel;
class QMdiArea;
class QPushButton;
class QVBoxLayout;

namespace corvane {

class MainWindow;

// The short panel in the middle of the empty window area: what to do first (a new key, a key
// file, the setup wizard, a recent file). It shows only while no child window is open, so it
// never stands in the way of the forms. Its buttons trigger the menu items of the same name.
class StartPanel : public QFrame {
    Q_OBJECT
  public:
    explicit StartPanel(QMdiArea* area);

    QStringList recentFiles() const { return recentFiles_; }

  public slots:
    // Full paths, newest first; the panel shows the first few, by file name.
    void setRecentFiles(const QStringList& files);

  signals:
    void newKeyClicked();
    void openKeyFileClicked();
    void setupWizardClicked();
    // A recent file's button: the full path.
    void recentFileChosen(const QString& path);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Shown exactly while no child window is visible, and kept in the middle of the area.
    void scheduleUpdate();
    void updatePlacement();

    QPointer<QMdiArea> area_;
    QStringList recentFiles_;
    QLabel* recentCaption_ = nullptr;
    QVBoxLayout* recentLayout_ = nullptr;
    bool updateScheduled_ = false;
};

// Puts the panel in the main window's window area and binds its buttons to File > New,
// File > Open and Wizards > Parameter Setup. The panel's object name is "startPanel".
StartPanel* InstallStartPanel(MainWindow& window);

}  // namespace corvane
