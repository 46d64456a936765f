// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ui/parameter_form.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/help_topics.h"
#include "app/ui/main_window.h"
#include "app/ui/status_notice.h"
#include "params/ui/list_and_grid_keys.h"

namespace corvane {

namespace {

// The form around a widget that has the keyboard focus, if any.
ParameterForm* FormOf(QObject* object) {
    for (QObject* o = object; o; o = o->parent()) {
        if (auto* form = qobject_cast<ParameterForm*>(o)) return form;
        // The frame of a form in the window area has the form as its child, not as a parent.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(o))
            return qobject_cast<ParameterForm*>(frame->widget());
    }
    return nullptr;
}

// A form's button whose access key is this key: Alt and the underlined letter of its caption.
QAbstractButton* ButtonForKey(ParameterForm* form, const QKeyEvent* key) {
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) return nullptr;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key->key())));
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
        if (b->isEnabled() && b->isVisibleTo(form) && QKeySequence::mnemonic(b->text()) == pressed)
            return b;
    }
    return nullptr;
}

// Makes a form's access keys win over the menu bar's. Both are shortcuts of the main window,
// so Qt would find them ambiguous and let the menu bar open its menu. Before a key becomes a
// shortcut, Qt asks the focus widget whether it wants the key itself (ShortcutOverride); this
// filter answers yes for a key a form button claims, and presses the button when the key
// arrives, so neither the menu nor the focused box sees it.
class FormAccessKeys : public QObject {
  public:
    using QObject::QObject;

    static void install() {
        static QPointer<FormAccessKeys> filter;
        if (filter || !qApp) return;
        filter = new FormAccessKeys(qApp);
        qApp->installEventFilter(filter);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            ParameterForm* form = FormOf(watched);
            QAbstractButton* button = form ? ButtonForKey(form, key) : nullptr;
            if (!button) return false;
            pending_ = button;
            pendingKey_ = key->key();
            key->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && pending_) {
            auto* key = static_cast<QKeyEvent*>(event);
            QPointer<QAbstractButton> button = pending_;
            pending_.clear();
            if (key->key() != pendingKey_) return false;
            // The button may close the form, and the form itself.
            if (button && button->isEnabled()) button->click();
            return true;
        }
        return false;
    }

  private:
    QPointer<QAbstractButton> pending_;
    int pendingKey_ = 0;
};

// What a screen reader would call the control now.
QString AccessibleName(QWidget* w) {
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return QString(b->text()).remove(QLatin1Char('&')).trimmed();
    // A box is named by the label that points at it, else by its frame.
    if (QWidget* parent = w->parentWidget()) {
        for (QLabel* l : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->buddy() == w) return l->text().remove(QLatin1Char('&')).trimmed();
        if (auto* g = qobject_cast<QGroupBox*>(parent))
            return g->title().remove(QLatin1Char('&')).trimmed();
    }
    return {};
}

QGroupBox* FrameOf(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* g = qobject_cast<QGroupBox*>(p)) {
            // A box named by its frame takes the frame above for telling it apart.
            if (g->title().remove(QLatin1Char('&')).trimmed() != AccessibleName(w)) return g;
        }
        if (qobject_cast<ParameterForm*>(p)) break;
    }
    return nullptr;
}

bool IsInputControl(QWidget* w) {
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QComboBox*>(w);
}

}  // namespace

ParameterForm::ParameterForm(MainWindow& main, const FormInfo& info, FormTexts texts)
    : main_(main), info_(info), texts_(std::move(texts)) {
    setObjectName(QString::fromLatin1(info.name.data(), static_cast<int>(info.name.size())));
    setWindowTitle(texts_.caption);
    // Fixed border, no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 6);
    outer->setSpacing(4);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scrollArea"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("body"));
    scroll_->setWidget(body_);
    outer->addWidget(scroll_, 1);
    FormAccessKeys::install();
    InstallListAndGridKeys();
}

AppState& ParameterForm::state() const {
    return main_.state();
}

Dialogs& ParameterForm::dialogs() const {
    return main_.dialogs();
}

void ParameterForm::Form_Load() {
    applyCaptions();
    RefreshForm();
    nameControls();
}

std::vector<std::size_t> ParameterForm::heldOffsets() const {
    std::vector<std::size_t> offsets;
    for (const ByteRange& r : info_.byteRanges())
        for (std::size_t i = r.first; i <= r.last; ++i) offsets.push_back(i);
    return offsets;
}

FormValues ParameterForm::valuesOf(const KeyImage& image, std::vector<QString> texts) const {
    FormValues v;
    for (std::size_t offset : heldOffsets()) v.bytes.push_back(image[offset]);
    v.texts = std::move(texts);
    return v;
}

void ParameterForm::RefreshForm() {
    beforeCalc();
    const KeyImage image = state().KeyBuffer();
    std::vector<QString> texts = showImage(image);
    params_ = valuesOf(image, std::move(texts));
}

KeyImage ParameterForm::encoded() const {
    const KeyImage& before = state().KeyBuffer();
    KeyImage scratch = before;
    encodeControls(scratch);
    for (const ByteRange& r : hiddenRanges())
        std::copy(before.begin() + static_cast<std::ptrdiff_t>(r.first),
                  before.begin() + static_cast<std::ptrdiff_t>(r.last + 1),
                  scratch.begin() + static_cast<std::ptrdiff_t>(r.first));
    return scratch;
}

FormValues ParameterForm::CalcParams() const {
    beforeCalc();
    return valuesOf(encoded(), controlTexts());
}

bool ParameterForm::FormDirty() const {
    return CalcParams() != params_;
}

bool ParameterForm::Form_QueryUnload() {
    if (!FormDirty()) return true;
    MessageRequest request;
    request.title = texts_.caption;
    request.text = texts_.modifiedLine +
                   QStringLiteral(
                       "\r\nClosing this form will cause changes "
                       "to be lost.\r\n\r\n") +
                   texts_.question;
    request.icon = MessageIcon::Question;
    request.buttons = DialogButtons::YesNo;
    request.defaultButton = DialogAnswer::No;
    return dialogs().message(request) == DialogAnswer::Yes;
}

bool ParameterForm::cmdSavetoBuffer_Click() {
    if (!validateForSave()) return false;
    beforeCalc();
    const KeyImage scratch = encoded();
    params_ = valuesOf(scratch, controlTexts());
    // Every byte of the form's ranges is written, touched or not; saveFormBytes marks the
    // image modified and unchecked and recomputes the check value, and open views follow it.
    for (const ByteRange& r : info_.byteRanges())
        state().saveFormBytes(r.first, std::span<const std::uint8_t>(&scratch[r.first], r.size()));
    // Nothing else on screen changes when a save works: the status bar says so for a while.
    ShowStatusNotice(main_,
                     texts_.caption.simplified() + QStringLiteral(" saved to the Data Key buffer"));
    return true;
}

void ParameterForm::cmdDefault_Click() {
    setDefaults();
}

void ParameterForm::cmdClose_Click() {
    if (QMdiSubWindow* frame = MainWindow::frameOf(this)) {
        frame->close();
    } else {
        close();
    }
}

void ParameterForm::cmdHelp_Click() {
    ShowHelpTopic(main_, objectName());
}

void ParameterForm::closeEvent(QCloseEvent* event) {
    if (Form_QueryUnload()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void ParameterForm::keyPressEvent(QKeyEvent* event) {
    // Close is the form's default button: Enter anywhere that does not use it presses it, the
    // number pad's Enter (which carries the keypad modifier) as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        cmdClose_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ParameterForm::addButtons() {
    buttonRow_ = new QWidget(this);
    buttonRow_->setObjectName(QStringLiteral("buttonRow"));
    auto* row = new QHBoxLayout(buttonRow_);
    row->setContentsMargins(9, 0, 9, 0);
    auto make = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, buttonRow_);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(true);
        row->addWidget(b);
        return b;
    };
    QPushButton* save = make("cmdSavetoBuffer", QStringLiteral("&Save Form to Data Key Buffer"));
    QPushButton* defaults = make("cmdDefault", QStringLiteral("Set to &Default"));
    QPushButton* closeButton = make("cmdClose", QStringLiteral("&Close"));
    // Alt+L: H would take the main window's Help menu away while a form is active.
    QPushButton* help = make("cmdHelp", QStringLiteral("He&lp"));
    help->setAutoDefault(false);
    closeButton->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] { cmdSavetoBuffer_Click(); });
    connect(defaults, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    connect(help, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    static_cast<QBoxLayout*>(layout())->addWidget(buttonRow_);
}

void ParameterForm::chainTabOrder(const std::vector<QWidget*>& controls) {
    QWidget* previous = nullptr;
    for (QWidget* w : controls) {
        if (!w) continue;
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
    for (const char* name : {"cmdSavetoBuffer", "cmdDefault", "cmdClose", "cmdHelp"}) {
        auto* b = findChild<QPushButton*>(QString::fromLatin1(name));
        if (!b) continue;
        if (previous) setTabOrder(previous, b);
        previous = b;
    }
}

void ParameterForm::nameControls() {
    // The array a control belongs to: "chkCh" for "chkCh(12)", "" for a single control.
    auto arrayOf = [](const QWidget* w) {
        const int open = w->objectName().indexOf(QLatin1Char('('));
        return open > 0 ? w->objectName().left(open) : QString();
    };
    std::vector<QWidget*> controls;
    std::map<QString, int> uses;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (!IsInputControl(w)) continue;
        controls.push_back(w);
        ++uses[AccessibleName(w)];
    }
    // One element of an array that needs its frame to be told apart: the whole array takes
    // it, so that a grid reads alike ("Channel 1 2" as well as "Channel 3 5").
    std::set<QString> framedArrays;
    for (QWidget* w : controls) {
        const QString name = AccessibleName(w);
        if ((uses[name] > 1 || name.isEmpty()) && !arrayOf(w).isEmpty())
            framedArrays.insert(arrayOf(w));
    }
    for (QWidget* w : controls) {
        const QString name = AccessibleName(w);
        QString full = name;
        if (uses[name] > 1 || name.isEmpty() || framedArrays.count(arrayOf(w)))
            if (QGroupBox* g = FrameOf(w))
                full = (g->title().remove(QLatin1Char('&')).trimmed() + QLatin1Char(' ') + name)
                           .trimmed();
        // Buttons named by their own caption keep following it when the caption changes.
        if (full != name || !qobject_cast<QAbstractButton*>(w)) w->setAccessibleName(full);
    }
}

QSize ParameterForm::sizeHint() const {
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    const QSize content = body_->layout() ? body_->layout()->sizeHint() : body_->sizeHint();
    const QSize buttons = buttonRow_ ? buttonRow_->sizeHint() : QSize();
    const int spacing = layout() ? layout()->spacing() : 0;
    return {std::max(content.width(), buttons.width()) + m.left() + m.right(),
            content.height() + buttons.height() + spacing + m.top() + m.bottom()};
}

void ParameterForm::followMouse(QAbstractButton* box) {
    box->setMouseTracking(true);
    box->installEventFilter(this);
}

bool ParameterForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        auto* box = qobject_cast<QAbstractButton*>(watched);
        QWidget* active = main_.activeChildWindow();
        if (box && active && active->objectName() == objectName() && box->isEnabled())
            box->setFocus(Qt::MouseFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

void ParameterForm::fixSize() {
    if (body_->layout()) body_->layout()->activate();
    updateGeometry();
    resize(sizeHint());
}

void FitChildFrame(QMdiSubWindow* frame, QSize area) {
    if (!frame || area.isEmpty()) return;
    // The frame keeps the place the form opens at; it ends at the area's right and bottom
    // edges at the latest.
    const QSize room(std::max(0, area.width() - std::max(0, frame->x())),
                     std::max(0, area.height() - std::max(0, frame->y())));
    // Where one direction is cut, the scroll bar of the other comes in addition.
    const int bar = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, frame);
    QSize largest = frame->sizeHint();
    if (largest.height() > room.height()) largest.rwidth() += bar;
    if (largest.width() > room.width()) largest.rheight() += bar;
    const QSize fitted = largest.boundedTo(room);
    // Moved to a larger space, the user can widen it up to its natural size.
    frame->setMinimumSize(frame->minimumSizeHint().boundedTo(fitted));
    frame->setMaximumSize(largest);
    frame->resize(fitted);
}

void ParameterForm::showMessage(const UserMessage& message) const {
    dialogs().show(message);
}

// ---------------------------------------------------------------------------------------------

FilteredLineEdit::FilteredLineEdit(TextFilter filter, QWidget* parent)
    : QLineEdit(parent), filter_(filter) {}

void FilteredLineEdit::keyPressEvent(QKeyEvent* event) {
    char32_t key = 0;
    if (event->key() == Qt::Key_Backspace) {
        key = kBackspaceKey;
    } else if ((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A &&
               event->key() <= Qt::Key_Z) {
        // Ctrl with a letter types a control character (Ctrl+V is 22), which the filter drops:
        // the keyboard does not paste or cut.
        key = static_cast<char32_t>(event->key() - Qt::Key_A + 1);
    } else if (!event->text().isEmpty() && event->key() != Qt::Key_Delete &&
               event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter &&
               event->key() != Qt::Key_Escape && event->key() != Qt::Key_Tab &&
               event->key() != Qt::Key_Backtab) {
        key = event->text().toStdU32String().front();
    } else {
        // Keys that type nothing (caret movement, Delete, Enter for the default button).
        QLineEdit::keyPressEvent(event);
        return;
    }
    TextBoxState box;
    box.text = ToU32(text());
    if (hasSelectedText()) {
        box.selStart = static_cast<int>(ToU32(text().left(selectionStart())).size());
        box.selLength = static_cast<int>(ToU32(selectedText()).size());
    } else {
        box.selStart = static_cast<int>(ToU32(text().left(cursorPosition())).size());
    }
    const TextBoxState after =
        FilterKey(box, key, filter_, typedLength_ > 0 ? typedLength_ : maxLength());
    if (filter_ == TextFilter::Digits && IdNumberValue(after.text) > maxValue_) {
        event->accept();
        return;
    }
    if (after != box) {
        setText(FromU32(after.text));
        setCursorPosition(static_cast<int>(FromU32(after.text.substr(0, after.selStart)).size()));
    }
    event->accept();
}

// ---------------------------------------------------------------------------------------------

QString ArrayName(const QString& name, int index) {
    return name + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

QFont FixedPitchFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

std::u32string ToU32(const QString& text) {
    return text.toStdU32String();
}

QString FromU32(std::u32string_view text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromKeyText(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace corvane
