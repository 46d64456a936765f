// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The clock texts of the report head. Reports carry the same text wherever they are made,
// so the long formats are fixed here rather than taken from the desktop's locale:
//   long time "h:mm:ss AM" (12-hour clock, no leading zero on the hour): "9:05:07 PM"
//   long date "dddd, MMMM d, yyyy" with English names: "Saturday, December 12, 2026"
// Only tm_hour, tm_min, tm_sec, tm_mday, tm_mon, tm_year and tm_wday are read.
std::string LongTimeText(const std::tm& t);
std::string LongDateText(const std::tm& t);

// "YYYY-MM-DD HH:MM:SS" as a calendar time with its weekday; nullopt when the text is not
// in that form or names no real date or time of day.
std::optional<std::tm> ParseClockText(std::string_view text);

}  // namespace corvane
