// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace corvane {

// What a child window is, where the main window treats windows apart.
enum class WindowKind {
    // A parameter form or any other window (the default).
    Form,
    // A report text: Save Report As and Print Report act on the one in front.
    Report,
    // The whole image, following it by itself: it stays open when the forms are closed for a
    // new image, keeps its place at the top right and is no anchor for a form that opens.
    BufferView,
};

// What every child window of the main window offers, so the main window can ask and refresh
// its windows without knowing their kind. Windows that edit nothing keep the defaults.
class WindowContract {
  public:
    virtual ~WindowContract() = default;
    // True while the window holds edits not yet saved into the key image.
    virtual bool FormDirty() const { return false; }
    // Re-read the key image; unsaved edits are dropped.
    virtual void RefreshForm() {}
    virtual WindowKind Kind() const { return WindowKind::Form; }
};

// The contract of a window, or nullptr when the widget does not offer it.
inline WindowContract* ContractOf(QWidget* widget) {
    return dynamic_cast<WindowContract*>(widget);
}

// The kind a window declares; a window without the contract is a plain one.
inline WindowKind KindOf(QWidget* widget) {
    const WindowContract* contract = ContractOf(widget);
    return contract ? contract->Kind() : WindowKind::Form;
}

}  // namespace corvane
