// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "app/maker_info.h"

namespace corvane {

// The program's string table: the texts of the setup wizard and its closing dialog, looked
// up by number. A text that ends in "_" continues with the text of the next number (the "_"
// is dropped), and so on until a text without it. Texts keep their CR LF line breaks. The
// maker's name is put in where a text names the maker. An unknown number gives "".
std::string GetResString(int number, std::string_view makerName = DefaultMakerInfo().name);

// True when the table holds a text of that number.
bool HasResString(int number);

}  // namespace corvane
