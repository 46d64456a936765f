// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <map>
#include <optional>

#include "app/maker_info.h"
#include "app/ui/window_contract.h"
#include "keyimage/key_image.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace corvane {

class AppState;
class Dialogs;
class HelpWindow;

// Where an image that replaces the one under edit comes from, and what it counts as.
struct ImageOrigin {
    // The file the image was read from, or kUnsavedFileName for an image no file holds yet.
    // Empty keeps the name the image under edit had: a key read replaces the bytes, not the
    // file they belong to.
    QString fileName;
    // Whether the new image counts as modified; none keeps the flag as it was.
    std::optional<bool> modified;

    // Read from a file, as the file holds it.
    static ImageOrigin file(const QString& path) { return {path, false}; }
    // A new image that no file holds yet (New, an image taken from the key history).
    static ImageOrigin unsaved();
    // New bytes for the image's own file (a key read, the setup wizard's result).
    static ImageOrigin sameFile(std::optional<bool> modified = std::nullopt) {
        return {QString(), modified};
    }
};

// The frame of the program (frmMain): the multiple-document area, the menus, the toolbar and
// the status bar. Commands of later features plug in through setCommand, setParameterOpener
// and setOpenAllForms; their menu items stay disabled until then.
class MainWindow : public QMainWindow, public WindowContract {
    Q_OBJECT
  public:
    static constexpr int kParameterItems = 11;

    MainWindow(AppState& state, Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppState& state() const { return state_; }
    Dialogs& dialogs() const { return dialogs_; }
    QMdiArea* mdiArea() const { return mdi_; }
    const MakerInfo& maker() const { return maker_; }
    void setMaker(const MakerInfo& maker) { maker_ = maker; }

    // Prepares the window once the target is known: parameter menus, status bar target,
    // the port item, the help file and the family's default image. Shows nothing.
    void prepare();
    void SetParameterMenus();

    // The one way the image under edit is replaced: the bytes, then the file name (the
    // caption follows it), the open windows re-read the image, the modified flag as `origin`
    // says, and the parameter check has to be done again. The questions about unsaved edits
    // come before, and the messages about the new image after, from the caller.
    void replaceImage(const KeyImage& image, const ImageOrigin& origin);
    // The caption for an image's file name: "Corvane   (Data Key Buffer = <name>)". The window
    // always shows it for the state's KeyFileName.
    static QString CaptionFor(const QString& keyFileName);

    // --- child windows -------------------------------------------------------------------
    // Shows the child window of that object name: brings it forward when it is open, otherwise
    // makes it with create(), puts it in the window area at place(widget) when given (called
    // while the previously active child is still active, so formPosition works there) and
    // shows it. Windows are deleted when closed. Returns the child's widget.
    //
    // A parameter form's opener, for example:
    //   window.setParameterOpener(4, [&window] {
    //       window.showChildWindow("frmVtrClearance", [&] { return new ClearanceForm(...); },
    //                              [&](QWidget* w) { return window.formPosition(w, 300, 300); });
    //   });
    QWidget* showChildWindow(const QString& objectName, const std::function<QWidget*()>& create,
                             const std::function<QPoint(QWidget*)>& place = {});
    // Gives a child's frame a fixed size and no maximise button (and no minimise button unless
    // asked for).
    static void FixChildFrame(QWidget* child, bool minimizeButton);
    QWidget* findChildWindow(const QString& objectName) const;
    QWidget* activeChildWindow() const;
    // The sub-window frame around a child window's widget.
    static QMdiSubWindow* frameOf(QWidget* child);
    // Open child windows, oldest first.
    QList<QWidget*> childWindows() const;
    // Where a parameter form goes when it loads: down and right of the active child window by
    // the given amounts, unless no other child is open, the active one is minimised or is the
    // hex view; then the top left corner of the window area.
    QPoint formPosition(QWidget* loading, int downTwips, int rightTwips) const;

    // --- window contract over all child windows ------------------------------------------
    bool anyFormDirty() const;
    void refreshAllForms();
    // Closes every child window but the buffer view, newest first, then asks before a modified
    // image is dropped. False when the user answers No.
    bool CloseAllForms();

    // --- plugging in later features ------------------------------------------------------
    // Binds a menu item (by object name, e.g. "mnuDatakeyRead") to its command and enables
    // it. False when there is no such item.
    bool setCommand(const QString& actionName, std::function<void()> handler);
    // Item 0..10 of the Set Parameters menu; enables the item.
    void setParameterOpener(int item, std::function<void()> opener);
    void setOpenAllForms(std::function<void()> opener);
    QAction* action(const QString& objectName) const;

    // --- status bar ----------------------------------------------------------------------
    // Panels 1 to 6 of sbStatusBar.
    QLabel* statusPanel(int panel) const;
    void setStatusPanelText(int panel, const QString& text);
    QTimer* keyPresentTimer() const { return tmrKeyPresent_; }
    // True while one of the window's menus is dropped down (the presence poll skips then).
    bool isMenuDropped() const;

    // --- browser and help ----------------------------------------------------------------
    struct Browser {
        std::function<bool()> available;        // is there a program for web pages at all
        std::function<bool(const QUrl&)> open;  // false when it could not be started
    };
    void setBrowser(Browser browser) { browser_ = std::move(browser); }
    QString helpFilePath() const { return helpFile_; }
    void setHelpFilePath(const QString& path) { helpFile_ = path; }
    HelpWindow* helpWindow() const;

    // --- commands ------------------------------------------------------------------------
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileKeySave_Click();
    void mnuFileKeySaveAs_Click();
    void mnuDatakeyBuffer_Click();
    void mnuFileCRC_Click();
    void mnuFileExit_Click();
    void mnuTarget_Click();
    void mnuWindowClose_Click();
    void mnuWindowCascade_Click();
    void mnuWindowArrangeIcons_Click();
    void mnuHelpContents_Click();
    void mnuHelpDatakey_Click();
    void mnuHelpWebSite_Click();
    void mnuHelpAbout_Click();
    void tbToolBar_ButtonClick(const QString& key);

  signals:
    // The window is closing for good: the program ends.
    void exiting();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void updateClock();
    void updateReportItems();
    void updateToolbarState();
    void updateCaption();
    void fillWindowMenu();
    void runCommand(const QString& actionName);
    bool activeIsReport() const;
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption,
                     const QKeySequence& shortcut = {});

    AppState& state_;
    Dialogs& dialogs_;
    MakerInfo maker_ = DefaultMakerInfo();
    QMdiArea* mdi_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QList<QAction*> windowListActions_;
    std::array<QLabel*, 6> panels_{};
    QTimer* clock_ = nullptr;
    QTimer* tmrKeyPresent_ = nullptr;
    std::map<QString, QAction*> actions_;
    std::map<QString, std::function<void()>> commands_;
    std::array<std::function<void()>, kParameterItems> parameterOpeners_;
    std::function<void()> openAllForms_;
    Browser browser_;
    QString helpFile_;
    QPointer<HelpWindow> help_;
    QPointer<QWidget> targetDialog_;
};

}  // namespace corvane
