// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/targets.h"
#include "app/text_util.h"
#include "app/ui/about_dialog.h"
#include "app/ui/accessible_kinds.h"
#include "app/ui/app_state.h"
#include "app/ui/child_window_keys.h"
#include "app/ui/dialogs.h"
#include "app/ui/help_window.h"
#include "app/ui/icons.h"
#include "app/ui/plain_text.h"
#include "app/ui/settings.h"
#include "app/ui/target_dialog.h"
#include "app/ui/twips.h"
#include "app/version.h"
#include "keyimage/defaults.h"
#include "link/install_paths.h"

namespace corvane {

namespace {

// Product name as a QString, used as the caption prefix and as the title of the close question.
const QString kProduct = QString::fromUtf8(kProductName);

// Object name of parameter slot `item`; item 3 gives "mnuParameters(3)". buildMenus creates the
// slots under these names, and later calls look them up by the same names.
QString ParameterItemName(int item) {
    return QStringLiteral("mnuParameters(%1)").arg(item);
}

// One button of the toolbar. A button presses a menu item's command; with a report window in
// front, a button that has a report item presses that one instead.
struct ToolButton {
    const char* key;         // object name of the button and its action; names its icon
    const char* tip;         // tooltip and the name a screen reader says
    const char* item;        // the menu item pressed, or nullptr
    const char* reportItem;  // the menu item pressed for a report in front, or nullptr
    // The menu item whose enabled state the button shows, or nullptr for a button that is
    // always enabled and runs its item's command directly.
    const char* follows;
    bool needsDatakey;     // enabled and pressed only while the Datakey menu is enabled
    bool separatorBefore;  // begins a group
};
// The table order is the toolbar order. Print has no item, so it acts only with a report in front.
// New and Open follow nothing, so they stay enabled and run through runCommand. Save presses the
// key Save As command, or the report Save As when a report is in front.
constexpr ToolButton kToolButtons[] = {
    {"New", "New Buffer", "mnuFileNew", nullptr, nullptr, false, false},
    {"Open", "Open Key File", "mnuFileOpen", nullptr, nullptr, false, false},
    {"Save", "Save Buffer", "mnuFileKeySaveAs", "mnuFileReportSaveAs", nullptr, false, false},
    {"Print", "Print", nullptr, "mnuFilePrintLog", "mnuFilePrintLog", false, false},
    {"VerifyKey", "Verify Data Key", "mnuDatakeyVerify", nullptr, "mnuDatakeyVerify", true, true},
    {"ReadKey", "Read Data Key", "mnuDatakeyRead", nullptr, "mnuDatakeyRead", true, false},
    {"WriteKey", "Write Data Key", "mnuDatakeyWrite", nullptr, "mnuDatakeyWrite", true, false},
    {"CheckParameters", "Check Parameters", "mnuParameterCheck", nullptr, "mnuParameterCheck",
     false, true},
};

// Linear search by key; an unknown key gives nullptr, which tbToolBar_ButtonClick ignores.
const ToolButton* FindToolButton(const QString& key) {
    for (const ToolButton& b : kToolButtons) {
        if (key == QLatin1String(b.key)) return &b;
    }
    return nullptr;
}

// Commands that need a target monitor; without one they offer the target dialog first.
bool NeedsTarget(const QString& actionName) {
    // Built once on the first call; the match is exact and case-sensitive.
    static const QStringList kNeedTarget{
        QStringLiteral("mnuFileNew"),        QStringLiteral("mnuFileKeySave"),
        QStringLiteral("mnuFileKeySaveAs"),  QStringLiteral("mnuSetupWizard"),
        QStringLiteral("mnuParameterCheck"), QStringLiteral("mnuFileDisplayBuffer"),
        QStringLiteral("mnuDatakeyWrite"),   QStringLiteral("mnuProductionMode")};
    return kNeedTarget.contains(actionName);
}

// Whether a web-page opener exists at all on this desktop.
bool DesktopBrowserAvailable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
#else
    return true;
#endif
}

}  // namespace

// The menus must exist before the toolbar is built. buildToolBar connects to menu actions found by
// name, and action() returns nullptr for names not yet added.
MainWindow::MainWindow(AppState& state, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), state_(state), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(QIcon(LogoPixmap(64)));
    mdi_ = new WindowArea(this);
    mdi_->setObjectName(QStringLiteral("mdiArea"));
    CloseActiveChildOnCtrlF4(this, mdi_);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);

    // Built with a 1-second interval but not started here. mnuFileExit_Click and closeEvent stop
    // it around the exit question and start it again only if it was running.
    tmrKeyPresent_ = new QTimer(this);
    tmrKeyPresent_->setObjectName(QStringLiteral("tmrKeyPresent"));
    tmrKeyPresent_->setInterval(1000);

    // Stored as callables. mnuHelpWebSite_Click checks that each one is set before calling it.
    browser_.available = DesktopBrowserAvailable;
    browser_.open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    buildMenus();
    buildToolBar();
    buildStatusBar();
    // The caption names the image's file, whichever command changed it.
    connect(&state_, &AppState::stateChanged, this, &MainWindow::updateCaption);
    updateCaption();
    resize(1000, 720);

    // Whenever the front child window changes, the report-only File items and the toolbar buttons
    // that follow them are recomputed.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] {
        updateReportItems();
        updateToolbarState();
    });
}

HelpWindow* MainWindow::helpWindow() const {
    return help_.data();
}

MainWindow::~MainWindow() {
    // The children are destroyed after this body, and some of them signal while they go (the
    // window area activates the next child as each one closes). No slot of this window may run
    // then: its members are already gone.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // help_ is created with no parent in mnuHelpContents_Click, so Qt's deletion of children does
    // not reach it; it is deleted here.
    if (help_) delete help_.data();
}

// Registers the action in actions_ under its object name; action() and setCommand find it there. A
// repeated name replaces the earlier map entry, and an empty shortcut is left unset.
QAction* MainWindow::addItem(QMenu* menu, const QString& name, const QString& caption,
                             const QKeySequence& shortcut) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    actions_[name] = a;
    return a;
}

// Gives nullptr for an unknown name. The many callers that dereference the result directly rely on
// buildMenus having added that name.
QAction* MainWindow::action(const QString& objectName) const {
    const auto it = actions_.find(objectName);
    return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuBar"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    // Command items start disabled; setCommand enables each one when a handler is plugged in.
    addItem(file, "mnuFileNew", "&New", QKeySequence(Qt::CTRL | Qt::Key_N))->setEnabled(false);
    addItem(file, "mnuFileOpen", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O))->setEnabled(false);
    file->addSeparator();
    addItem(file, "mnuFileKeySave", "&Save Key File", QKeySequence(Qt::CTRL | Qt::Key_S))
        ->setEnabled(false);
    addItem(file, "mnuFileKeySaveAs", "Save Key File &As...")->setEnabled(false);
    addItem(file, "mnuFileReportSaveAs", "Save &Report As...")->setEnabled(false);
    file->addSeparator();
    addItem(file, "mnuDatakeyBuffer", "Display Data Buffer (&Hex)")->setEnabled(false);
    addItem(file, "mnuFileDisplayBuffer", "&Display Data Buffer Report")->setEnabled(false);
    addItem(file, "mnuFilePrintLog", "&Print Report")->setEnabled(false);
    file->addSeparator();
    addItem(file, "mnuFileCRC", "Show Buffer &Checksum")->setEnabled(false);
    addItem(file, "mnuFileCompare", "Compare with &Key File...")->setEnabled(false);
    addItem(file, "mnuFileHistory", "Histor&y...")->setEnabled(false);
    addItem(file, "mnuFileAgency", "A&gency Record...")->setEnabled(false);
    file->addSeparator();
    connect(addItem(file, "mnuFileExit", "E&xit"), &QAction::triggered, this,
            &MainWindow::mnuFileExit_Click);
    // The report-only items are brought up to date each time the File menu opens.
    connect(file, &QMenu::aboutToShow, this, &MainWindow::updateReportItems);

    QMenu* setup = bar->addMenu(QStringLiteral("&Setup"));
    setup->setObjectName(QStringLiteral("mnuSetup"));
    QMenu* port = setup->addMenu(QStringLiteral("&Port"));
    port->setObjectName(QStringLiteral("mnuPortMenu"));
    // The submenu's own action is registered by hand, since addItem makes only leaf items.
    // prepare() hides it when no programming tool is used. setCommand on this name also enables
    // every item inside the submenu.
    QAction* portAction = port->menuAction();
    portAction->setObjectName(QStringLiteral("mnuPort"));
    actions_[QStringLiteral("mnuPort")] = portAction;
    addItem(port, "mnuPortSettings", "&Settings")->setEnabled(false);
    addItem(port, "mnuPortReconnect", "&Reconnect")->setEnabled(false);
    setup->addSeparator();
    connect(addItem(setup, "mnuTarget", "&Target"), &QAction::triggered, this,
            &MainWindow::mnuTarget_Click);
    addItem(setup, "mnuSetupAgency", "&Agency Record...")->setEnabled(false);

    QMenu* datakey = bar->addMenu(QStringLiteral("&Datakey"));
    datakey->setObjectName(QStringLiteral("mnuDatakey"));
    // Registered so that buttons marked needsDatakey can follow the Datakey menu's enabled state.
    actions_[QStringLiteral("mnuDatakey")] = datakey->menuAction();
    addItem(datakey, "mnuDatakeyVerify", "&Verify Data Key", QKeySequence(Qt::CTRL | Qt::Key_V))
        ->setEnabled(false);
    addItem(datakey, "mnuDatakeyCompare", "&Compare Data Key with Buffer")->setEnabled(false);
    datakey->addSeparator();
    addItem(datakey, "mnuDatakeyRead", "&Read Data Key", QKeySequence(Qt::CTRL | Qt::Key_R))
        ->setEnabled(false);
    addItem(datakey, "mnuDatakeyWrite", "&Write Data Key", QKeySequence(Qt::CTRL | Qt::Key_W))
        ->setEnabled(false);
    datakey->addSeparator();
    addItem(datakey, "mnuProductionMode", "&Production Mode", QKeySequence(Qt::CTRL | Qt::Key_P))
        ->setEnabled(false);

    QMenu* params = bar->addMenu(QStringLiteral("&Set Parameters"));
    params->setObjectName(QStringLiteral("mnuSetParameters"));
    QAction* all = addItem(params, "mnuParametersAll", "&Open All Forms");
    all->setEnabled(false);
    // The opener runs only when RequireTarget succeeds and an opener has been set.
    connect(all, &QAction::triggered, this, [this] {
        if (RequireTarget(*this) && openAllForms_) openAllForms_();
    });
    params->addSeparator();
    // Creates kParameterItems slots, hidden and without captions. SetParameterMenus gives them
    // text and visibility for the family, and setParameterOpener enables them. Slot 10 carries
    // Shift+F1.
    for (int i = 0; i < kParameterItems; ++i) {
        QAction* item = addItem(params, ParameterItemName(i), QString());
        item->setEnabled(false);
        item->setVisible(false);
        if (i == 10) item->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
        connect(item, &QAction::triggered, this, [this, i] {
            if (RequireTarget(*this) && parameterOpeners_[i]) parameterOpeners_[i]();
        });
    }

    QMenu* wizards = bar->addMenu(QStringLiteral("Wi&zards"));
    wizards->setObjectName(QStringLiteral("mnuWizard"));
    addItem(wizards, "mnuSetupWizard", "Parameter &Setup")->setEnabled(false);
    wizards->addSeparator();
    QAction* check = addItem(wizards, "mnuParameterCheck", "&Parameter Check");
    check->setEnabled(false);
    check->setCheckable(true);
    // The check mark is copied from the state each time the menu opens; nothing else keeps it in
    // step.
    connect(wizards, &QMenu::aboutToShow, this,
            [this, check] { check->setChecked(state_.ParameterCheckDone()); });

    windowMenu_ = bar->addMenu(QStringLiteral("&Window"));
    windowMenu_->setObjectName(QStringLiteral("mnuWindow"));
    connect(addItem(windowMenu_, "mnuWindowClose", "&Close All"), &QAction::triggered, this,
            &MainWindow::mnuWindowClose_Click);
    windowMenu_->addSeparator();
    connect(addItem(windowMenu_, "mnuWindowCascade", "&Cascade"), &QAction::triggered, this,
            &MainWindow::mnuWindowCascade_Click);
    connect(addItem(windowMenu_, "mnuWindowArrangeIcons", "&Arrange Icons"), &QAction::triggered,
            this, &MainWindow::mnuWindowArrangeIcons_Click);
    // The list of open windows under the fixed items is rebuilt each time the menu opens.
    connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::fillWindowMenu);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(addItem(help, "mnuHelpContents", "&Help Contents"), &QAction::triggered, this,
            &MainWindow::mnuHelpContents_Click);
    help->addSeparator();
    connect(addItem(help, "mnuHelpDatakey", "Data Key &Format"), &QAction::triggered, this,
            &MainWindow::mnuHelpDatakey_Click);
    help->addSeparator();
    connect(addItem(help, "mnuHelpWebSite", "ZTX Web Site"), &QAction::triggered, this,
            &MainWindow::mnuHelpWebSite_Click);
    help->addSeparator();
    connect(addItem(help, "mnuHelpAbout", "&About Corvane"), &QAction::triggered, this,
            &MainWindow::mnuHelpAbout_Click);
}

void MainWindow::buildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("Toolbar"));
    toolBar_->setObjectName(QStringLiteral("tbToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(24, 24));
    // The Datakey menu's changed signal is connected once, however many buttons need it, so a
    // single change does not run updateToolbarState several times.
    bool datakeyFollowed = false;
    for (const ToolButton& b : kToolButtons) {
        const QString key = QString::fromLatin1(b.key);
        if (b.separatorBefore) toolBar_->addSeparator();
        // The button is named in words, which is what a screen reader says for it.
        QAction* a = toolBar_->addAction(ToolbarIcon(key), QString::fromLatin1(b.tip));
        a->setObjectName(key);
        a->setToolTip(QString::fromLatin1(b.tip));
        toolBar_->widgetForAction(a)->setObjectName(key);
        // The key is captured by value; every click goes through tbToolBar_ButtonClick, which
        // decides what to press.
        connect(a, &QAction::triggered, this, [this, key] { tbToolBar_ButtonClick(key); });
        if (b.follows) {
            connect(action(QString::fromLatin1(b.follows)), &QAction::changed, this,
                    &MainWindow::updateToolbarState);
        }
        if (b.needsDatakey && !datakeyFollowed) {
            connect(action(QStringLiteral("mnuDatakey")), &QAction::changed, this,
                    &MainWindow::updateToolbarState);
            datakeyFollowed = true;
        }
    }
    // Sets the buttons from the menu items' current states, before any changed signal arrives.
    updateToolbarState();
}

// Touches only buttons that follow an item. Such a button is enabled when the item it follows is
// enabled and, for needsDatakey buttons, the Datakey menu is too. For example, Verify stays
// disabled while its item is enabled but the Datakey menu is not. It returns at once before the
// toolbar exists.
void MainWindow::updateToolbarState() {
    if (!toolBar_) return;
    const bool datakey = action(QStringLiteral("mnuDatakey"))->isEnabled();
    for (const ToolButton& b : kToolButtons) {
        if (!b.follows) continue;
        QAction* button = toolBar_->findChild<QAction*>(QString::fromLatin1(b.key));
        if (button) {
            button->setEnabled(action(QString::fromLatin1(b.follows))->isEnabled() &&
                               (!b.needsDatakey || datakey));
        }
    }
}

// Makes six panels named Panels(1) to Panels(6), stored 0-based in panels_. Panel 4, the port, has
// no tooltip. Panels 5 and 6 are permanent widgets on the right and hold the date and time.
void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbStatusBar"));
    bar->setSizeGripEnabled(true);
    const char* tips[] = {"Status Icon",
                          "Programming Tool Status",
                          "The key is formatted for this monitor type",
                          nullptr,
                          "Current Date",
                          "Current Time"};
    const char* texts[] = {"", "Status", "Target = ?", "Port = ?", "", ""};
    for (int i = 0; i < 6; ++i) {
        auto* label = MakePlainLabel(new QLabel(QString::fromLatin1(texts[i]), bar));
        label->setObjectName(QStringLiteral("Panels(%1)").arg(i + 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setContentsMargins(4, 0, 4, 0);
        if (tips[i]) label->setToolTip(QString::fromLatin1(tips[i]));
        panels_[i] = label;
    }
    panels_[0]->setPixmap(StatusPixmap(16));
    panels_[0]->setFixedWidth(28);
    panels_[0]->setAlignment(Qt::AlignCenter);
    bar->addWidget(panels_[0]);
    // Stretch factors 3:2:2 share the spare width among the Status, Target and Port panels.
    bar->addWidget(panels_[1], 3);
    bar->addWidget(panels_[2], 2);
    bar->addWidget(panels_[3], 2);
    bar->addPermanentWidget(panels_[4]);
    bar->addPermanentWidget(panels_[5]);
    panels_[4]->setAlignment(Qt::AlignCenter);
    panels_[5]->setAlignment(Qt::AlignCenter);

    clock_ = new QTimer(this);
    clock_->setObjectName(QStringLiteral("tmrClock"));
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &MainWindow::updateClock);
    clock_->start();
    // Filled at once so the date and time panels are not blank for the first second.
    updateClock();
}

void MainWindow::updateClock() {
    const QDateTime now = QDateTime::currentDateTime();
    panels_[4]->setText(now.toString(QStringLiteral("yyyy-MM-dd")));
    // The clock ticks every second but shows only minutes, so a new minute appears within a second
    // of its start.
    panels_[5]->setText(now.toString(QStringLiteral("HH:mm")));
}

// Panel numbers are 1-based: panel 3 is panels_[2], the target label. Any other number gives
// nullptr, which setStatusPanelText ignores.
QLabel* MainWindow::statusPanel(int panel) const {
    return panel >= 1 && panel <= 6 ? panels_[panel - 1] : nullptr;
}

void MainWindow::setStatusPanelText(int panel, const QString& text) {
    if (QLabel* l = statusPanel(panel)) l->setText(text);
}

// True only when the active popup is a QMenu whose parent chain reaches this window. A non-menu
// popup makes the cast null, so the loop never runs and the answer is false.
bool MainWindow::isMenuDropped() const {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    for (QObject* o = menu; o; o = o->parent()) {
        if (o == this) return true;
    }
    return false;
}

// Refreshes the window from the run options. The target name goes into panel 3. The port menu
// shows only when a programming tool is used. The help file is set only for a known family;
// otherwise it stays empty and Help Contents reports "(none)". The default buffer gets its CRC
// before the state stores it.
void MainWindow::prepare() {
    CRCTable();
    SetParameterMenus();
    const RunOptions& o = state_.options;
    setStatusPanelText(3, QStringLiteral("Target = ") +
                              QString::fromStdString(TargetName(o.TargetModel, o.TargetType)));
    action(QStringLiteral("mnuPort"))->setVisible(o.UseProgrammingTool);
    const Family family = o.family();
    if (family != Family::None) {
        helpFile_ = RuntimeDataPath(QString::fromUtf8(
            HelpFileName(family).data(), static_cast<int>(HelpFileName(family).size())));
    }
    KeyImage defaults = MakeDefaultBuffer(o.TargetModel, o.TargetType);
    SetBufferCRC(defaults);
    state_.setDefaultBuffer(defaults);
    if (family == Family::Vtr2) state_.setAppBufferValid(true);
}

// RPN shows slots 0 to 5 and the other families 0 to 9; family None shows none and keeps the VTR
// captions on hidden items. Slot 10 shows only when special functions are enabled, whatever the
// family. The empty RPN captions 6 to 9 belong to hidden slots.
void MainWindow::SetParameterMenus() {
    static const char* const kVtrCaptions[kParameterItems] = {
        "&Unit Data",        "&Permissive Matrix",     "&Lack of Signal",  "&Multiple Input",
        "&Clearance",        "Current &Sense",         "&Field Check",     "&Yellow Disable",
        "&Virtual Channels", "&Flashing Yellow Arrow", "Special Functions"};
    static const char* const kRpnCaptions[kParameterItems] = {"&Unit Data",
                                                              "&Permissive Matrix",
                                                              "&Red Fail",
                                                              "&Dual Indication",
                                                              "&Clearance",
                                                              "&Yellow Disable",
                                                              "",
                                                              "",
                                                              "",
                                                              "",
                                                              "Special Functions"};
    const Family family = state_.options.family();
    const bool rpn = family == Family::Rpn;
    const int visibleCount = family == Family::None ? 0 : (rpn ? 6 : 10);
    for (int i = 0; i < kParameterItems; ++i) {
        QAction* item = action(ParameterItemName(i));
        item->setText(QString::fromLatin1(rpn ? kRpnCaptions[i] : kVtrCaptions[i]));
        item->setVisible(i == 10 ? state_.options.SpecialFunctionsEnabled : i < visibleCount);
    }
}

// For a key file "a.key" this gives the product name, three spaces, then "(Data Key Buffer =
// a.key)".
QString MainWindow::CaptionFor(const QString& keyFileName) {
    return kProduct + QStringLiteral("   (Data Key Buffer = ") + keyFileName + QLatin1Char(')');
}

void MainWindow::updateCaption() {
    setWindowTitle(CaptionFor(state_.KeyFileName()));
}

ImageOrigin ImageOrigin::unsaved() {
    return {kUnsavedFileName, false};
}

// Stores the buffer first. It sets the file name only when the origin has one, so an empty name
// keeps the current one. It then refreshes every form from the new buffer. The modified flag is
// applied after the refresh, so the origin's value is the last one set. The parameter check is
// always reset.
void MainWindow::replaceImage(const KeyImage& image, const ImageOrigin& origin) {
    state_.setKeyBuffer(image);
    if (!origin.fileName.isEmpty()) state_.setKeyFileName(origin.fileName);
    refreshAllForms();
    if (origin.modified) state_.setBufferModified(*origin.modified);
    state_.setParameterCheckDone(false);
}

// --- child windows ---------------------------------------------------------------------------

QMdiSubWindow* MainWindow::frameOf(QWidget* child) {
    // Gives nullptr for a null child or one not held in a sub-window.
    return child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
}

QList<QWidget*> MainWindow::childWindows() const {
    QList<QWidget*> out;
    // Oldest first; a sub-window with no widget is left out.
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->widget()) out << sub->widget();
    }
    return out;
}

QWidget* MainWindow::findChildWindow(const QString& objectName) const {
    for (QWidget* w : childWindows()) {
        if (w->objectName() == objectName) return w;
    }
    return nullptr;
}

QWidget* MainWindow::activeChildWindow() const {
    // The current sub-window stays current while a message box or another program has the
    // focus, when the area itself reports no active one.
    QMdiSubWindow* sub = mdi_->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

// Keeps one window per object name. If one is open, it is restored, shown, activated and raised,
// and `create` is not called. If `create` returns nullptr, nothing is added. An empty object name
// is filled in so the next call finds this window.
QWidget* MainWindow::showChildWindow(const QString& objectName,
                                     const std::function<QWidget*()>& create,
                                     const std::function<QPoint(QWidget*)>& place) {
    if (QWidget* open = findChildWindow(objectName)) {
        QMdiSubWindow* sub = frameOf(open);
        if (sub->isMinimized()) sub->showNormal();
        sub->show();
        mdi_->setActiveSubWindow(sub);
        sub->raise();
        return open;
    }
    QWidget* widget = create();
    if (!widget) return nullptr;
    if (widget->objectName().isEmpty()) widget->setObjectName(objectName);
    // Placed while the window that was active before is still the active one.
    const std::optional<QPoint> at = place ? std::optional<QPoint>(place(widget)) : std::nullopt;
    // The Window flag is removed; the widget's other flags carry over to the sub-window frame.
    QMdiSubWindow* sub = mdi_->addSubWindow(widget, widget->windowFlags() & ~Qt::Window);
    // Closing the frame deletes it and the widget, so the next showChildWindow for that name
    // creates a new one.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    KeepProgramShortcuts(sub, this);
    sub->setWindowTitle(widget->windowTitle());
    sub->setWindowIcon(widget->windowIcon().isNull() ? windowIcon() : widget->windowIcon());
    connect(widget, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    // Moved before it is shown; with no `place`, the area's own placement stands.
    if (at) sub->move(*at);
    sub->show();
    mdi_->setActiveSubWindow(sub);
    return widget;
}

// Note the argument order: rightTwips becomes the x offset and downTwips the y offset from the
// active frame. It returns (0, 0) when no other child is open, the active child is the one
// loading, there is no active frame, the active one is minimised, or it is the buffer view.
QPoint MainWindow::formPosition(QWidget* loading, int downTwips, int rightTwips) const {
    const QList<QWidget*> children = childWindows();
    int others = 0;
    for (QWidget* w : children) {
        if (w != loading) ++others;
    }
    QWidget* active = activeChildWindow();
    if (active == loading) active = nullptr;
    QMdiSubWindow* activeFrame = frameOf(active);
    if (others > 0 && activeFrame && !activeFrame->isMinimized() &&
        KindOf(active) != WindowKind::BufferView) {
        return activeFrame->pos() +
               QPoint(TwipsToPixels(rightTwips, this), TwipsToPixels(downTwips, this));
    }
    return {0, 0};
}

// Stops at the first dirty form; children without a contract are skipped.
bool MainWindow::anyFormDirty() const {
    for (QWidget* w : childWindows()) {
        if (WindowContract* c = ContractOf(w); c && c->FormDirty()) return true;
    }
    return false;
}

void MainWindow::refreshAllForms() {
    for (QWidget* w : childWindows()) {
        if (WindowContract* c = ContractOf(w)) c->RefreshForm();
    }
}

// Closes the children newest first, except the buffer view; each close may be refused, and the
// result is not checked here. It returns the answer to the buffer question, or true when the
// buffer is unmodified.
bool MainWindow::CloseAllForms() {
    QList<QWidget*> children = childWindows();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (KindOf(*it) == WindowKind::BufferView) continue;
        if (QMdiSubWindow* sub = frameOf(*it)) sub->close();
    }
    if (state_.BufferModified()) {
        return dialogs_.askYesNo(kProduct,
                                 QStringLiteral("Data Key parameters have been modified.\r\n"
                                                "Closing this Data Key buffer will cause changes "
                                                "to be lost.\r\n\r\nClose ") +
                                     state_.KeyFileName() + QLatin1Char('?'));
    }
    return true;
}

// --- plugging in -----------------------------------------------------------------------------

bool MainWindow::setCommand(const QString& actionName, std::function<void()> handler) {
    // Returns false for an unknown name. The trigger connection is made only on the first
    // registration. The lambda looks the handler up by name when it fires, so a later call swaps
    // the handler without a second connection. The item is enabled even for an empty handler, and
    // runCommand skips empty ones.
    QAction* a = action(actionName);
    if (!a) return false;
    const bool first = commands_.find(actionName) == commands_.end();
    commands_[actionName] = std::move(handler);
    if (first) {
        connect(a, &QAction::triggered, this, [this, actionName] { runCommand(actionName); });
    }
    a->setEnabled(true);
    if (QMenu* sub = a->menu()) {
        for (QAction* child : sub->actions()) child->setEnabled(true);
    }
    return true;
}

// An out-of-range item is ignored. The menu item is enabled exactly when the opener is non-empty,
// so passing an empty function disables it.
void MainWindow::setParameterOpener(int item, std::function<void()> opener) {
    if (item < 0 || item >= kParameterItems) return;
    parameterOpeners_[item] = std::move(opener);
    action(ParameterItemName(item))->setEnabled(static_cast<bool>(parameterOpeners_[item]));
}

void MainWindow::setOpenAllForms(std::function<void()> opener) {
    openAllForms_ = std::move(opener);
    action(QStringLiteral("mnuParametersAll"))->setEnabled(static_cast<bool>(openAllForms_));
}

void MainWindow::runCommand(const QString& actionName) {
    // Names in NeedsTarget stop here unless RequireTarget succeeds; a missing or empty handler
    // does nothing.
    if (NeedsTarget(actionName) && !RequireTarget(*this)) return;
    const auto it = commands_.find(actionName);
    if (it != commands_.end() && it->second) it->second();
}

bool MainWindow::activeIsReport() const {
    return KindOf(activeChildWindow()) == WindowKind::Report;
}

// Print Report and Save Report As are enabled only with a report window in front and a command
// registered for that item.
void MainWindow::updateReportItems() {
    const bool report = activeIsReport();
    for (const char* name : {"mnuFilePrintLog", "mnuFileReportSaveAs"}) {
        const QString n = QString::fromLatin1(name);
        action(n)->setEnabled(report && commands_.count(n) > 0);
    }
}

// --- commands --------------------------------------------------------------------------------

void MainWindow::mnuFileNew_Click() {
    runCommand(QStringLiteral("mnuFileNew"));
}
void MainWindow::mnuFileOpen_Click() {
    runCommand(QStringLiteral("mnuFileOpen"));
}
void MainWindow::mnuFileKeySave_Click() {
    runCommand(QStringLiteral("mnuFileKeySave"));
}
void MainWindow::mnuFileKeySaveAs_Click() {
    runCommand(QStringLiteral("mnuFileKeySaveAs"));
}
void MainWindow::mnuDatakeyBuffer_Click() {
    runCommand(QStringLiteral("mnuDatakeyBuffer"));
}
void MainWindow::mnuFileCRC_Click() {
    runCommand(QStringLiteral("mnuFileCRC"));
}

void MainWindow::mnuFileExit_Click() {
    // Whether the timer was running is read before it is stopped; the restart below depends on
    // that value.
    const bool polling = tmrKeyPresent_->isActive();
    tmrKeyPresent_->stop();
    // A declined exit goes on watching for the key; the status would go stale otherwise.
    if (!close() && polling) tmrKeyPresent_->start();
}

// Replaces the frame's flags with title, system menu, close and, if asked, minimise, and no
// maximise. Changing the flags hides the widget, so its visibility is read first and restored
// after. The frame is then fixed to its size hint.
void MainWindow::FixChildFrame(QWidget* child, bool minimizeButton) {
    QMdiSubWindow* sub = frameOf(child);
    if (!sub) return;
    Qt::WindowFlags flags =
        Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (minimizeButton) flags |= Qt::WindowMinimizeButtonHint;
    const bool visible = sub->isVisible();
    sub->setWindowFlags(flags);
    sub->adjustSize();
    sub->setFixedSize(sub->sizeHint());
    if (visible) sub->show();
}

void MainWindow::mnuTarget_Click() {
    // A target dialog that is still open is brought forward instead of a second one being made.
    if (targetDialog_) {
        targetDialog_->raise();
        targetDialog_->activateWindow();
        return;
    }
    auto* dialog = new TargetDialog(state_.options.TargetModel, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->centreOver(this);
    dialog->show();
    targetDialog_ = dialog;
}

// Closes newest first, including the buffer view, and asks nothing itself; each child's own close
// may still refuse.
void MainWindow::mnuWindowClose_Click() {
    const QList<QWidget*> children = childWindows();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (QMdiSubWindow* sub = frameOf(*it)) sub->close();
    }
}

// The first buffer view found is hidden during the cascade. It is then put at the top right, 300
// twips in from the right edge (clamped at x 0), shown and raised.
void MainWindow::mnuWindowCascade_Click() {
    QMdiSubWindow* dump = nullptr;
    for (QWidget* w : childWindows()) {
        if (KindOf(w) == WindowKind::BufferView) {
            dump = frameOf(w);
            break;
        }
    }
    if (dump) dump->hide();
    mdi_->cascadeSubWindows();
    if (dump) {
        const int left = mdi_->viewport()->width() - dump->width() - TwipsToPixels(300, this);
        dump->move(qMax(0, left), 0);
        dump->show();
        dump->raise();
    }
}

void MainWindow::mnuWindowArrangeIcons_Click() {
    // Minimised windows line up along the bottom edge, left to right, oldest first.
    int x = 0;
    int y = mdi_->viewport()->height();
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized()) continue;
        const QSize size = sub->size();
        // With a viewport 600 wide and icons 160 wide, icons go at x 0, 160 and 320, and the
        // fourth wraps to a row one icon higher. The x > 0 test keeps an icon wider than the
        // viewport on the current row.
        if (x > 0 && x + size.width() > mdi_->viewport()->width()) {
            x = 0;
            y -= size.height();
        }
        sub->move(x, y - size.height());
        x += size.width();
    }
}

void MainWindow::fillWindowMenu() {
    // Removes and deletes the window list, separator included, left from the last opening; the
    // fixed items stay.
    for (QAction* a : windowListActions_) {
        windowMenu_->removeAction(a);
        delete a;
    }
    windowListActions_.clear();
    const QList<QMdiSubWindow*> subs = mdi_->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty()) return;
    windowListActions_ << windowMenu_->addSeparator();
    int n = 1;
    for (QMdiSubWindow* sub : subs) {
        // The first nine entries get access keys 1 to 9; the tenth and later ones have none.
        const QString prefix =
            n < 10 ? QStringLiteral("&%1 ").arg(n) : QStringLiteral("%1 ").arg(n);
        QAction* a = windowMenu_->addAction(prefix + EscapeAccessKeys(sub->windowTitle()));
        a->setCheckable(true);
        // Checks the window that is active when the menu opens.
        a->setChecked(sub == mdi_->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] {
            if (sub->isMinimized()) sub->showNormal();
            mdi_->setActiveSubWindow(sub);
        });
        windowListActions_ << a;
        ++n;
    }
}

void MainWindow::mnuHelpContents_Click() {
    // A missing file gives a message naming its path, or "(none)" when prepare set no file.
    if (helpFile_.isEmpty() || !QFileInfo::exists(helpFile_)) {
        dialogs_.inform(QStringLiteral("Corvane Help"),
                        QStringLiteral("Cannot find the help file ") +
                            QDir::toNativeSeparators(helpFile_.isEmpty() ? QStringLiteral("(none)")
                                                                         : helpFile_) +
                            QStringLiteral("."),
                        MessageIcon::Exclamation);
        return;
    }
    // Created once, with no parent, and deleted when closed. The file is reloaded only when it
    // differs from the one loaded, and each call returns the window to the contents.
    if (!help_) {
        help_ = new HelpWindow(nullptr);
        help_->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (help_->fileName() != helpFile_) help_->load(helpFile_);
    help_->showContents();
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void MainWindow::mnuHelpDatakey_Click() {
    const std::uint8_t image = state_.KeyBuffer()[kOffsetFormatVersion];
    const std::uint8_t ours = FormatVersion(state_.options.family());
    // Values below 10 get a leading 0, so 7 shows as "07" after the "0x".
    auto show = [](std::uint8_t v) {
        return (v < 10 ? QStringLiteral("0") : QString()) + QString::fromStdString(HexUpper(v));
    };
    // The Critical icon is used when the buffer's format byte differs from this program's for the
    // family.
    dialogs_.inform(QStringLiteral("About Data Key Format"),
                    QStringLiteral("Data Key Buffer Format Version = (0x") + show(image) +
                        QStringLiteral(")\r\n\r\nCorvane Format Version = (0x") + show(ours) +
                        QStringLiteral(")"),
                    image == ours ? MessageIcon::Information : MessageIcon::Critical);
}

void MainWindow::mnuHelpWebSite_Click() {
    // The address goes straight to the desktop's URL opener; nothing is written to disk.
    if (browser_.available && !browser_.available()) {
        dialogs_.inform(QStringLiteral("Browser Not Found"),
                        QStringLiteral("Could not find associated Browser"),
                        MessageIcon::Exclamation);
        return;
    }
    // fromUserInput also accepts an address without a scheme and builds a full URL from it.
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(maker_.webAddress));
    if (!browser_.open || !browser_.open(url)) {
        dialogs_.inform(QStringLiteral("URL Failed"), QStringLiteral("Web Page not Opened"),
                        MessageIcon::Exclamation);
    }
}

void MainWindow::mnuHelpAbout_Click() {
    AboutInfo info;
    info.targetName =
        QString::fromStdString(TargetName(state_.options.TargetModel, state_.options.TargetType));
    // The firmware is shown only while a programming tool is in use and connected. The dialog runs
    // modally.
    info.showFirmware = state_.options.UseProgrammingTool && state_.ProgrammerConnected;
    info.firmwareVersion = state_.FirmwareVersion;
    info.firmwareRevision = state_.FirmwareRevision;
    info.maker = maker_;
    AboutDialog dialog(info, this);
    dialog.centreOver(this);
    dialog.exec();
}

void MainWindow::tbToolBar_ButtonClick(const QString& key) {
    const ToolButton* b = FindToolButton(key);
    if (!b) return;
    auto trigger = [this](const char* name) {
        QAction* a = action(QString::fromLatin1(name));
        if (a && a->isEnabled()) a->trigger();
    };
    // With a report in front, the report items are updated first so that their enabled state is
    // current before trigger() checks it. Save with a report in front presses Save Report As,
    // otherwise Save Key File As.
    if (b->reportItem && activeIsReport()) {
        updateReportItems();
        trigger(b->reportItem);
        return;
    }
    // No item means nothing happens: Print does nothing without a report in front.
    if (!b->item) return;
    if (b->needsDatakey && !action(QStringLiteral("mnuDatakey"))->isEnabled()) return;
    // A following button presses its menu item, which acts only while the item is enabled. New and
    // Open go through runCommand, which still applies the target check.
    if (b->follows) {
        trigger(b->item);
    } else {
        runCommand(QString::fromLatin1(b->item));
    }
}

// Declining the buffer question, or any child refusing to close, ignores the event and restarts
// the timer if it was running. Only when both pass is the geometry saved, the help window closed
// and exiting emitted, after accept.
void MainWindow::closeEvent(QCloseEvent* event) {
    const bool polling = tmrKeyPresent_->isActive();
    tmrKeyPresent_->stop();
    if (state_.BufferModified() &&
        !dialogs_.askYesNo(windowTitle(),
                           QStringLiteral("The Data Key buffer contents have been modified but "
                                          "not written to a key.\r\nExiting this application "
                                          "will cause changes to be lost.\r\n\r\nExit Corvane?"))) {
        if (polling) tmrKeyPresent_->start();
        event->ignore();
        return;
    }
    // Every child window closes with its own question, newest first; one that stays open
    // with its unsaved edits keeps the program running and asks no further window.
    bool refused = false;
    const QList<QWidget*> children = childWindows();
    for (auto it = children.rbegin(); it != children.rend() && !refused; ++it) {
        // The first refusal ends the loop, so the older windows are not asked.
        if (QMdiSubWindow* sub = frameOf(*it); sub && !sub->close()) refused = true;
    }
    if (refused) {
        if (polling) tmrKeyPresent_->start();
        event->ignore();
        return;
    }
    // Saved in twips, as strings; a minimised window leaves the earlier values in place.
    if (!isMinimized()) {
        const QRect g = geometry();
        auto twips = [this](int px) { return QString::number(PixelsToTwips(px, this)); };
        auto settings = OpenSettings();
        settings->setValue(QStringLiteral("Settings/MainLeft"), twips(g.x()));
        settings->setValue(QStringLiteral("Settings/MainTop"), twips(g.y()));
        settings->setValue(QStringLiteral("Settings/MainWidth"), twips(g.width()));
        settings->setValue(QStringLiteral("Settings/MainHeight"), twips(g.height()));
        settings->sync();
    }
    // The help window has no parent, so it is closed here rather than with the main window.
    if (help_) help_->close();
    event->accept();
    emit exiting();
}

}  // namespace corvane
