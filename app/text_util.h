// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Blanks here are spaces only, as the command line and the settings use them.
std::string_view TrimBlanks(std::string_view s);
std::string_view TrimLeadingBlanks(std::string_view s);
std::string ToLowerAscii(std::string_view s);
std::string ToUpperAscii(std::string_view s);

// The leading number of a text, the way the command line reads "/comm=3" or "/chmax=28":
// blanks are skipped, an optional sign, digits and an optional fraction are taken, anything
// after them is ignored; a text without a leading number gives 0. The result is rounded to
// the nearest integer, halves to even.
double LeadingNumber(std::string_view s);
std::int64_t RoundHalfEven(double v);

// Hexadecimal capitals without leading zeros ("D", "12DD").
std::string HexUpper(unsigned value);
// Two hexadecimal capitals ("0A", "FF").
std::string Hex2(std::uint8_t value);

// A text with every character outside 32..126 written as its decimal code in braces
// ("A{9}B"), to quote what a user typed. The byte version takes each byte as a code 0 to 255;
// the other takes code points, as a text box may hold any character a paste brought in.
std::string PrintableText(std::u32string_view text);
std::string PrintableText(std::string_view bytes);

// Control characters written as PrintableText writes them ("{27}"), everything else as it
// is, so that a text from outside cannot drive a terminal (set its title, move the cursor,
// start a line of its own). The byte version is for key texts, one character per byte: 0 to 31
// and 127 to 159 are escaped. The other reads UTF-8: 0 to 31, 127 and U+0080 to U+009F.
std::string EscapeControlBytes(std::string_view bytes);
std::string EscapeControlsUtf8(std::string_view text);

// A UTF-8 text from outside as a message quotes it: in double quotes, control characters
// escaped, and cut after `limit` characters with the number of characters left out
// ("\"abc...\" (and 12 more characters)").
inline constexpr std::size_t kQuotedLimit = 60;
std::string QuotedForMessage(std::string_view text, std::size_t limit = kQuotedLimit);

// CR LF becomes LF, for printing texts the program builds with CR LF.
std::string CrLfToLf(std::string_view s);

// A key text (one character per byte, codes 0 to 255) as UTF-8, for JSON and the history.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace corvane
