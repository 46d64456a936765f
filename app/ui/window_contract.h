// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace corvane {

// What every child window of the main window offers, so the main window can ask and refresh
// its windows without knowing their kind. Windows that edit nothing keep the defaults.
class WindowContract {
  public:
    virtual ~WindowContract() = default;
    // True while the window holds edits not yet saved into the key image.
    virtual bool FormDirty() const { return false; }
    // Re-read the key image; unsaved edits are dropped.
    virtual void RefreshForm() {}
};

// The contract of a window, or nullptr when the widget does not offer it.
inline WindowContract* ContractOf(QWidget* widget) {
    return dynamic_cast<WindowContract*>(widget);
}

}  // namespace corvane
