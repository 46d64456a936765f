// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/text_util.h"

#include <cmath>
#include <limits>

namespace corvane {

// Only the space character counts as a blank here; tabs stay. The result is a view of the caller's
// characters, so it must not outlive them.
std::string_view TrimLeadingBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// Leading blanks go first, then trailing ones; an empty or all-blank text gives an empty view.
std::string_view TrimBlanks(std::string_view s) {
    s = TrimLeadingBlanks(s);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Only A to Z change; every other byte, UTF-8 ones included, is copied as it is.
std::string ToLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string ToUpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// A blank may also follow the sign, so "- 3" gives -3, and the value is returned as it was read.
// For "  -3.5x" the blanks are skipped, the sign is noted, then 3 and 0.5 are summed to give -3.5;
// the "x" is never looked at.
double LeadingNumber(std::string_view s) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    };
    skipBlanks();
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
        skipBlanks();
    }
    double value = 0;
    // Set only by a digit, so "+", "." or "-." give plain 0.
    bool any = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i] - '0');
        any = true;
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            value += (s[i] - '0') * scale;
            scale /= 10;
            any = true;
            ++i;
        }
    }
    if (!any) return 0;
    return negative ? -value : value;
}

std::int64_t RoundHalfEven(double v) {
    if (!std::isfinite(v)) return 0;
    // A typed number too long for 64 bits stays at the nearest end instead of wrapping.
    if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    // With the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int64_t>(std::nearbyint(v));  // default rounding mode: to even
}

// The do-while writes one digit even for 0, giving "0". Digits are put in front, lowest first, so
// 0x12DD yields D, D, 2, 1 and reads "12DD".
std::string HexUpper(unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return out;
}

std::string Hex2(std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 0xF]};
}

std::string PrintableText(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c >= 32 && c <= 126) {
            out.push_back(static_cast<char>(c));
        } else {
            out += '{' + std::to_string(static_cast<std::uint32_t>(c)) + '}';
        }
    }
    return out;
}

std::string PrintableText(std::string_view bytes) {
    std::u32string codes;
    codes.reserve(bytes.size());
    // Each byte is widened as unsigned, so 0xE9 is code 233 rather than a negative number; a UTF-8
    // character therefore shows as one braced code per byte.
    for (char b : bytes) codes.push_back(static_cast<unsigned char>(b));
    return PrintableText(codes);
}

std::string EscapeControlBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || (b >= 127 && b < 160)) {
            out += '{' + std::to_string(b) + '}';
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string EscapeControlsUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 32 || b == 127) {
            out += '{' + std::to_string(b) + '}';
        } else if (b == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // U+0080 to U+009F are written as C2 followed by 80 to 9F, and that second byte equals
            // the code point, so C2 9B becomes "{155}"; ++i keeps the second byte from being
            // copied as well.
            out += '{' + std::to_string(static_cast<unsigned char>(text[++i])) + '}';
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string QuotedForMessage(std::string_view text, std::size_t limit) {
    // Characters are counted by their first bytes, so a cut never splits one.
    auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::size_t count = 0;
    std::size_t cut = text.size();
    // cut ends at the byte where character number limit+1 begins. With limit 3 and "abcdef", count
    // reaches 6 and cut is 3, giving "\"abc...\" (and 3 more characters)".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!starts(text[i])) continue;
        if (count == limit) cut = i;
        ++count;
    }
    // Escaping comes after the cut, so a "{27}" never counts against the limit.
    if (count <= limit) return '"' + EscapeControlsUtf8(text) + '"';
    return '"' + EscapeControlsUtf8(text.substr(0, cut)) + "...\" (and " +
           std::to_string(count - limit) + " more character" + (count - limit > 1 ? "s" : "") + ")";
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // Codes 128 to 255 need two bytes: b >> 6 is 2 or 3, so the lead byte is C2 or C3, and
            // 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string CrLfToLf(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a CR right before an LF is dropped and a lone CR stays, so "\r\r\n" becomes "\r\n".
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace corvane
