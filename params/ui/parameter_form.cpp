#include "params/ui/parameter_form.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>

#include "app/ui/app_state.h"
#include "app/ui/dialogs.h"
#include "app/ui/main_window.h"

namespace corvane {

ParameterForm::ParameterForm(MainWindow& main, const FormInfo& info, FormTexts texts)
    : main_(main), info_(info), texts_(std::move(texts)) {
    setObjectName(QString::fromLatin1(info.name.data(), static_cast<int>(info.name.size())));
    setWindowTitle(texts_.caption);
    // Fixed border, no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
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

FormValues ParameterForm::CalcParams() const {
    beforeCalc();
    KeyImage scratch = state().KeyBuffer();
    encodeControls(scratch);
    return valuesOf(scratch, controlTexts());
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
    KeyImage scratch = state().KeyBuffer();
    encodeControls(scratch);
    params_ = valuesOf(scratch, controlTexts());
    // Every byte of the form's ranges is written, touched or not; saveFormBytes marks the
    // image modified and unchecked and recomputes the check value, and open views follow it.
    for (const ByteRange& r : info_.byteRanges())
        state().saveFormBytes(r.first, std::span<const std::uint8_t>(&scratch[r.first], r.size()));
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

void ParameterForm::addButtons(QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    auto make = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(true);
        row->addWidget(b);
        return b;
    };
    QPushButton* save = make("cmdSavetoBuffer", QStringLiteral("&Save Form to Data Key Buffer"));
    QPushButton* defaults = make("cmdDefault", QStringLiteral("Set to &Default"));
    QPushButton* closeButton = make("cmdClose", QStringLiteral("&Close"));
    closeButton->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] { cmdSavetoBuffer_Click(); });
    connect(defaults, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    layout->addLayout(row);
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
    adjustSize();
    setFixedSize(sizeHint());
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
    const TextBoxState after = FilterKey(box, key, filter_, maxLength());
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
