// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/ui/window_contract.h"
#include "keyimage/key_image.h"
#include "params/byte_map.h"
#include "params/unit_data_text.h"

class QAbstractButton;
class QBoxLayout;
class QMdiSubWindow;
class QPushButton;
class QScrollArea;

namespace corvane {

class AppState;
class Dialogs;
class MainWindow;

// What a form holds and compares: its bytes in the form's own order and, for the unit-data
// forms, the texts beside them.
struct FormValues {
    std::vector<std::uint8_t> bytes;
    std::vector<QString> texts;
    bool operator==(const FormValues&) const = default;
};

// The texts of a category's window: its caption and the two halves of its closing question.
struct FormTexts {
    QString caption;
    QString modifiedLine;  // "Unit Data parameters have been modified."
    QString question;      // "Close Unit Data Parameter form?"
};

// The lifecycle every parameter form shares. A form reads its bytes when it loads, keeps them
// as its held values, and writes nothing to the key image until the user saves. A category
// supplies how its controls are set from the image and from its defaults, how they encode
// into an image, and (unit data only) a validation before saving.
//
// The rules every form gets from here, so that a category only builds its controls:
// - Size: the controls sit in body() inside a scroll area, the Save, Set to Default, Close and
//   Help row stays below it. The form's natural size is its largest size; FitChildFrame shrinks the
//   frame to the window area when that is smaller, and the controls then scroll inside it.
//   A tighter grid that needs no scrolling is better still: scrolling is for small screens.
// - Access keys: while focus is inside a form, Alt with the underlined letter of one of its
//   buttons presses that button, even where the main window's menu bar has the same letter
//   (Alt+S, Alt+D, Alt+C). Letters no form button uses still open the menus.
// - Tab order: chainTabOrder() puts grids in channel order, then the four buttons.
// - Accessible names: after loading, every input control has a name from its caption, its
//   label (buddy) or its frame; names used twice in a form get their frame's title in front
//   ("Channel 3 5", "Position #2 None").
// - Hidden controls: a control the form hides is neither validated nor saved from; the bytes
//   behind it (hiddenRanges) go back to the key image exactly as they were read.
class ParameterForm : public QWidget, public WindowContract {
    Q_OBJECT
  public:
    ParameterForm(MainWindow& main, const FormInfo& info, FormTexts texts);

    const FormInfo& info() const { return info_; }
    const FormTexts& texts() const { return texts_; }
    // How far down and right of the active child window the form opens.
    virtual int downTwips() const { return 300; }
    virtual int rightTwips() const { return 300; }

    // Captions that depend on the target, then RefreshForm. Placement is the opener's.
    void Form_Load();

    bool FormDirty() const override;
    void RefreshForm() override;
    // The controls as the form would save them.
    FormValues CalcParams() const;
    const FormValues& params() const { return params_; }

    // True when the form may close: not changed, or the user agreed to drop the edits.
    bool Form_QueryUnload();
    // False when validation refused the save.
    bool cmdSavetoBuffer_Click();
    void cmdDefault_Click();
    void cmdClose_Click();
    // The form's help topic (its object name), as F1 in the form shows it.
    void cmdHelp_Click();

    // The natural size: every control shown without scrolling.
    QSize sizeHint() const override;
    // The panel that holds the category's controls.
    QWidget* body() const { return body_; }

  protected:
    // Offsets whose bytes are held and compared, in the form's order; all owned bytes unless
    // a category holds texts beside its bytes.
    virtual std::vector<std::size_t> heldOffsets() const;
    // Sets every control from the image; returns the texts to hold (none for most forms).
    virtual std::vector<QString> showImage(const KeyImage& image) = 0;
    // Writes the controls into the form's bytes of `image`.
    virtual void encodeControls(KeyImage& image) const = 0;
    // The trimmed texts the controls would save.
    virtual std::vector<QString> controlTexts() const { return {}; }
    virtual void setDefaults() = 0;
    // Checks the controls before a save; may rewrite box texts (upper case, trimming). False
    // when the save must not go on (the message has been shown and the focus placed).
    virtual bool validateForSave() { return true; }
    // Captions that depend on the target or the label style.
    virtual void applyCaptions() {}
    // Runs before the controls are compared or saved; the Rpn matrix tidies the image here.
    virtual void beforeCalc() const {}
    // Bytes behind controls the form does not show on this target: saved back as read.
    virtual std::vector<ByteRange> hiddenRanges() const { return {}; }

    MainWindow& mainWindow() const { return main_; }
    AppState& state() const;
    Dialogs& dialogs() const;

    // The buttons, in the row under the scroll area; called once the controls are made.
    void addButtons();
    // The keyboard focus follows the mouse over this box while the form is the active one.
    void followMouse(QAbstractButton* box);
    // Tab goes through these controls in this order, then to the buttons.
    void chainTabOrder(const std::vector<QWidget*>& controls);
    // After the layout is complete: the form takes its natural size as its largest one.
    void fixSize();
    // Gives every input control of the form its accessible name (see above).
    void nameControls();
    // A message box through the program's dialogs.
    void showMessage(const UserMessage& message) const;

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    FormValues valuesOf(const KeyImage& image, std::vector<QString> texts) const;
    // The image as the form would save it.
    KeyImage encoded() const;

    MainWindow& main_;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* buttonRow_ = nullptr;
    const FormInfo& info_;
    FormTexts texts_;
    FormValues params_;
};

// A text box with the key filter of the identification boxes.
class FilteredLineEdit : public QLineEdit {
    Q_OBJECT
  public:
    FilteredLineEdit(TextFilter filter, QWidget* parent = nullptr);
    // Digit filter only: a key that would make the number larger than this is discarded.
    void setMaxValue(std::uint32_t value) { maxValue_ = value; }
    // How many characters typing may reach when the box may show a longer stored value;
    // 0 (the default) leaves it to maxLength().
    void setTypedLength(int length) { typedLength_ = length; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    TextFilter filter_;
    std::uint32_t maxValue_ = UINT32_MAX;
    int typedLength_ = 0;
};

// Fits a form's frame into the main window's window area: it keeps its place and ends at the
// area's right and bottom edges at the latest (the controls scroll inside); it is never
// larger than the form's natural size.
void FitChildFrame(QMdiSubWindow* frame, QSize area);

// Object name of element `index` of a control array: "chkCh(375)".
QString ArrayName(const QString& name, int index);
// The fixed-pitch font of the identification boxes.
QFont FixedPitchFont();
// A box text as code points, and back.
std::u32string ToU32(const QString& text);
QString FromU32(std::u32string_view text);
// Key bytes (one per character) as a window text.
QString FromKeyText(const std::string& bytes);

}  // namespace corvane
