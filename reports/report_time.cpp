// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/report_time.h"

#include <array>

namespace corvane {

namespace {

// Indexed by tm_wday, so 0 is Sunday, the same count Weekday returns.
constexpr std::array<const char*, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

// Pads single digits only: 7 gives "07", 42 stays "42".
std::string TwoDigits(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m runs 1 to 12; February gets 29 in 2024 and 2000 but 28 in 1900.
int DaysInMonth(int y, int m) {
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && LeapYear(y) ? 29 : kDaysIn[m - 1];
}

// Day of the week, 0 = Sunday (Sakamoto's method).
int Weekday(int y, int m, int d) {
    static constexpr int kT[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the year before, so a leap day falls at that year's
    // end. For 2026-12-12, y + y/4 - y/100 + y/400 + 4 + 12 = 2533, and 2533 % 7 = 6, Saturday.
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + kT[m - 1] + d) % 7;
}

// Reads count decimal digits starting at at, with no sign allowed; nullopt when the span runs past
// the text or holds a non-digit.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

}  // namespace

std::string LongTimeText(const std::tm& t) {
    // Hour 0 prints as 12 AM, 12 as 12 PM and 13 as 1 PM.
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    return std::to_string(hour12) + ":" + TwoDigits(t.tm_min) + ":" + TwoDigits(t.tm_sec) +
           (t.tm_hour < 12 ? " AM" : " PM");
}

std::string LongDateText(const std::tm& t) {
    // tm_year counts from 1900, so 126 prints as 2026.
    return std::string(kDays[static_cast<std::size_t>(t.tm_wday % 7)]) + ", " +
           kMonths[static_cast<std::size_t>(t.tm_mon % 12)] + " " + std::to_string(t.tm_mday) +
           ", " + std::to_string(t.tm_year + 1900);
}

std::optional<std::tm> ParseClockText(std::string_view text) {
    // The fixed layout is checked before any digit is read, so a text of the wrong length or with
    // wrong separators fails at once.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2),
               h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    // The day is checked against the real month length, so 2023-02-29 fails; a second of 60 fails
    // as well.
    if (*y < 1 || *mo < 1 || *mo > 12 || *d < 1 || *d > DaysInMonth(*y, *mo) || *h > 23 ||
        *mi > 59 || *s > 59)
        return std::nullopt;
    std::tm t{};
    t.tm_year = *y - 1900;
    t.tm_mon = *mo - 1;
    t.tm_mday = *d;
    t.tm_hour = *h;
    t.tm_min = *mi;
    t.tm_sec = *s;
    t.tm_wday = Weekday(*y, *mo, *d);
    // A negative value lets mktime decide whether daylight saving applies, if the result is later
    // passed to it.
    t.tm_isdst = -1;
    return t;
}

}  // namespace corvane
