// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace corvane {

class MainWindow;

// The id of the help topic that explains the contents page of a family's help file.
inline const QString kHelpContentsTopic = QStringLiteral("contents");
// A widget whose topic is not its window's (a wizard page, a finding line) names it in this
// property; it wins over the window's object name.
inline constexpr const char* kHelpTopicProperty = "helpTopic";

// The topic F1 shows for a widget with the focus: the nearest helpTopic property on the way
// up, else the object name of the nearest window named "frm..." (a parameter form, a dialog,
// a report window), else the main window's topic for what lies in the main window, else the
// contents.
QString HelpTopicFor(const QWidget* widget);

// Opens the family's help window at that topic, or at the contents when the file has no such
// topic. Over a modal dialog the help window becomes the dialog's own window, so that it can
// be read and used while the dialog waits.
void ShowHelpTopic(MainWindow& main, const QString& topic);

// F1 anywhere in the program shows the help topic of the window it is pressed in. Windows
// with an F1 of their own (the wizard) keep it.
void InstallHelpKeys(MainWindow& main);

}  // namespace corvane
