// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/start_panel.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/main_window.h"
#include "app/ui/plain_text.h"

namespace corvane {

namespace {

// Caps the buttons only; setRecentFiles still keeps the whole list it is given.
constexpr int kRecentShown = 6;

// Each button is followed by a wrapped hint label. The description is shown three ways: as the
// tooltip, the accessible description and visible text under the button.
QPushButton* AddButton(QVBoxLayout* layout, QWidget* parent, const QString& objectName,
                       const QString& caption, const QString& description) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    // Screen readers get the caption without its access-key marker: "&Open Key File..." becomes
    // "Open Key File...".
    button->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    button->setAccessibleDescription(description);
    button->setToolTip(description);
    button->setMinimumHeight(32);
    layout->addWidget(button);
    auto* hint = new QLabel(description, parent);
    hint->setWordWrap(true);
    hint->setContentsMargins(4, 0, 4, 6);
    hint->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(hint);
    return button;
}

}  // namespace

// Parented to the area's viewport rather than added as a sub-window. It floats over the space
// where child windows appear, and updatePlacement sizes and places it.
StartPanel::StartPanel(QMdiArea* area) : QFrame(area->viewport()), area_(area) {
    setObjectName(QStringLiteral("startPanel"));
    setAccessibleName(QStringLiteral("Start"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(4);

    auto* title = new QLabel(QStringLiteral("Start"), this);
    title->setObjectName(QStringLiteral("lblStartTitle"));
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title->setFont(big);
    layout->addWidget(title);
    auto* intro = new QLabel(
        QStringLiteral("Choose where the Data Key image comes from. The Set Parameters menu "
                       "then opens its forms."),
        this);
    intro->setWordWrap(true);
    intro->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(intro);

    connect(AddButton(layout, this, QStringLiteral("cmdStartNew"), QStringLiteral("&New Key"),
                      QStringLiteral("Start again from the default image of the target.")),
            &QPushButton::clicked, this, &StartPanel::newKeyClicked);
    connect(
        AddButton(layout, this, QStringLiteral("cmdStartOpen"), QStringLiteral("&Open Key File..."),
                  QStringLiteral("Load a key image saved in a file.")),
        &QPushButton::clicked, this, &StartPanel::openKeyFileClicked);
    connect(AddButton(layout, this, QStringLiteral("cmdStartWizard"),
                      QStringLiteral("Set&up Wizard..."),
                      QStringLiteral("Build the image from a short description of the "
                                     "intersection.")),
            &QPushButton::clicked, this, &StartPanel::setupWizardClicked);

    recentCaption_ = new QLabel(QStringLiteral("Recent files"), this);
    recentCaption_->setObjectName(QStringLiteral("lblRecentFiles"));
    recentCaption_->setContentsMargins(0, 8, 0, 0);
    QFont bold = recentCaption_->font();
    bold.setBold(true);
    recentCaption_->setFont(bold);
    layout->addWidget(recentCaption_);
    recentLayout_ = new QVBoxLayout;
    recentLayout_->setSpacing(2);
    layout->addLayout(recentLayout_);
    recentCaption_->hide();

    setMinimumWidth(380);
    setMaximumWidth(460);

    // The viewport filter sees child windows added and removed and the viewport resized.
    // Sub-windows already present get the filter here and later ones in eventFilter, so their show
    // and hide events reach scheduleUpdate too.
    area->viewport()->installEventFilter(this);
    for (QMdiSubWindow* sub : area->subWindowList()) sub->installEventFilter(this);
    updatePlacement();
}

void StartPanel::setRecentFiles(const QStringList& files) {
    // The whole list is kept, though at most kRecentShown buttons are built from it.
    recentFiles_ = files;
    while (QLayoutItem* item = recentLayout_->takeAt(0)) {
        // The list changes from a click on one of its own buttons (a file that has gone): that
        // button goes once its click is over.
        if (QWidget* widget = item->widget()) {
            // The name is cleared so that a lookup of "cmdRecentFile(n)" finds only the new button
            // while the old one waits for deleteLater.
            widget->setObjectName(QString());
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    int index = 0;
    for (const QString& path : files) {
        if (index == kRecentShown) break;
        const QString name = QFileInfo(path).fileName();
        // The caption has "&" doubled, so "a&b.key" shows its ampersand and not an access key. The
        // accessible name keeps the file name as it is.
        auto* button = new QPushButton(EscapeAccessKeys(name), this);
        button->setObjectName(QStringLiteral("cmdRecentFile(%1)").arg(index));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 6px;"));
        button->setAccessibleName(name);
        button->setAccessibleDescription(QStringLiteral("Open the recent key file %1").arg(path));
        button->setToolTip(PlainToolTip(path));
        // The path is captured by value, so each button emits the path it was built for, however
        // recentFiles_ changes later.
        connect(button, &QPushButton::clicked, this, [this, path] { emit recentFileChosen(path); });
        recentLayout_->addWidget(button);
        // Shown now, not once the event loop gets to it, so the size taken below counts it.
        button->show();
        ++index;
    }
    // The "Recent files" caption shows only when at least one button was made.
    recentCaption_->setVisible(index > 0);
    updatePlacement();
}

bool StartPanel::event(QEvent* event) {
    // Nothing lays the panel out but itself (it floats over the area's viewport): whenever
    // its contents ask for another size, it takes it, or the new ones are squeezed into the old.
    if (event->type() == QEvent::LayoutRequest) scheduleUpdate();
    return QFrame::event(event);
}

bool StartPanel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        // A sub-window added later gets the same filter, so its own show and hide events count as
        // well.
        case QEvent::ChildAdded:
            if (auto* sub =
                    qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child())) {
                sub->installEventFilter(this);
            }
            scheduleUpdate();
            break;
        case QEvent::ChildRemoved:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Resize:
            scheduleUpdate();
            break;
        default:
            break;
    }
    // The filter only watches: every event still goes on to its target.
    return QFrame::eventFilter(watched, event);
}

void StartPanel::scheduleUpdate() {
    // Child windows are added before they are shown and removed after they hide: looking once
    // the event loop has settled sees the area as the user does.
    if (updateScheduled_) return;
    // The flag folds every event before the queued call runs into one placement. A burst of
    // resizes gives a single updatePlacement.
    updateScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        updateScheduled_ = false;
        updatePlacement();
    });
}

void StartPanel::updatePlacement() {
    // With no area there is nothing to place against.
    if (!area_) return;
    bool childOpen = false;
    for (QMdiSubWindow* sub : area_->subWindowList()) {
        // isHidden rather than isVisible: a sub-window counts as open once shown, even while its
        // ancestors are not visible.
        if (!sub->isHidden()) childOpen = true;
    }
    if (childOpen) {
        hide();
        return;
    }
    // As wide as its contents ask within its limits, as high as the wrapped texts need then.
    const int width = std::clamp(sizeHint().width(), minimumWidth(), maximumWidth());
    // With word-wrapped labels the height depends on the chosen width, so it is asked for at that
    // width.
    const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    resize(width, height);
    const QRect free = area_->viewport()->rect();
    // Centred in the viewport, but never at a negative position, so a viewport smaller than the
    // panel pins its top-left corner.
    move(std::max(0, free.center().x() - width / 2), std::max(0, free.center().y() - height / 2));
    show();
    // Put above the viewport's other children so it is not drawn beneath them.
    raise();
}

StartPanel* InstallStartPanel(MainWindow& window) {
    auto* panel = new StartPanel(window.mdiArea());
    // Builds one slot per action name. The action is looked up at each click and triggered only
    // when it exists and is enabled, so a click does nothing while that command is unavailable.
    const auto trigger = [&window](const char* name) {
        return [&window, name] {
            if (QAction* a = window.action(QString::fromLatin1(name)); a && a->isEnabled())
                a->trigger();
        };
    };
    QObject::connect(panel, &StartPanel::newKeyClicked, &window, trigger("mnuFileNew"));
    QObject::connect(panel, &StartPanel::openKeyFileClicked, &window, trigger("mnuFileOpen"));
    QObject::connect(panel, &StartPanel::setupWizardClicked, &window, trigger("mnuSetupWizard"));
    // The panel is a child of the area's viewport, which owns it from here on.
    return panel;
}

}  // namespace corvane
