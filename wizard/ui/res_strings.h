// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>

class QObject;
class QWidget;

namespace corvane {

// The string table as the windows use it. A control takes its text from the table through its
// tag, the dynamic property "tag" holding the text's number.
inline constexpr const char* kTagProperty = "tag";
void SetTag(QObject* object, int number);

// GetResString with the maker's name, as a QString (CR LF kept).
QString ResString(int number, const std::string& makerName);
// The same text as a widget shows it: CR LF as the toolkit's line break.
QString ShownText(const QString& text);

// Replaces texts by number: a tagged window gets its caption from the table; every tagged
// control below it gets its text: text boxes their content, every other control its caption
// (buttons and labels their text, frames their title).
void LoadResStrings(QWidget* window, const std::string& makerName);

}  // namespace corvane
