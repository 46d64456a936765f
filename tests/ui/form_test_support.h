// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "params/ui/parameter_form.h"
#include "params/ui/parameter_forms.h"
#include "ui_test_support.h"

namespace corvane::test {

// A shell with the parameter forms plugged into its menus.
struct FormShell : Shell {
    explicit FormShell(int model, int type = 1, int chMax = 32, bool labels = false)
        : Shell(model, type) {
        state.options.ChMax = static_cast<std::int16_t>(chMax);
        state.options.PhasePedLabels = labels;
        InstallParameterForms(*window);
    }
    ParameterForm* open(const char* name) { return OpenParameterForm(*window, name); }
    // Replaces the image without going through New (no questions).
    void load(const KeyImage& image) {
        KeyImage copy = image;
        SetBufferCRC(copy);
        state.setKeyBuffer(copy);
    }
};

template <class T>
T* Control(QWidget* form, const QString& name) {
    T* w = form->findChild<T*>(name);
    if (!w) qFatal("no control %s", qPrintable(name));
    return w;
}
inline QAbstractButton* Button(QWidget* form, const QString& name) {
    return Control<QAbstractButton>(form, name);
}
inline QLineEdit* Box(QWidget* form, const QString& name) {
    return Control<QLineEdit>(form, name);
}
inline QComboBox* List(QWidget* form, const QString& name) {
    return Control<QComboBox>(form, name);
}
inline void Tick(QWidget* form, const QString& name, bool on) {
    Button(form, name)->setChecked(on);
}
// Gives the box the focus, as a click would, and types over its whole text. False when the
// box never got the focus.
[[nodiscard]] inline bool TypeOver(QLineEdit* box, const QString& typed) {
    box->setFocus();
    if (!QTest::qWaitFor([box] { return box->hasFocus(); }, kWindowWaitMs)) return false;
    box->selectAll();
    QTest::keyClicks(box, typed);
    return true;
}
inline void Save(QWidget* form) {
    Button(form, QStringLiteral("cmdSavetoBuffer"))->click();
}

}  // namespace corvane::test
