// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/unit_data_text.h"

#include <algorithm>
#include <limits>

namespace corvane {

namespace {

// Checks unit-data box texts held as code points and turns them into the bytes a key stores. ChkIP
// and CheckHostName first rewrite the caller's text in place, trimmed or upper-cased, and then
// validate it. They return a UserMessage only on failure, built here with carriage-return
// paragraph breaks. IPTextToBytes does not validate; it reduces each dot-separated part through
// IdNumberValue. FilterKey models one key press on a box's text and selection.
constexpr char kCr = '\r';

// Dots always give one part more than their count, with empty parts kept: "1..2" gives {"1", "",
// "2"}, and "" gives {""}.
std::vector<std::u32string> SplitAtDots(std::u32string_view text) {
    std::vector<std::u32string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find(U'.', start);
        if (dot == std::u32string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// Searching resumes after the inserted value, so a value that contains the token is not replaced
// again.
std::string Replace(std::string text, std::string_view token, std::string_view value) {
    for (std::size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

const std::string kMustContain =
    " The {name} must contain 4 octets, each separated by a period, and each octet must contain "
    "a numerical value that is from 0 to 255.";

// The message has three paragraphs: the rejected trimmed text, the specific reason with {name}
// filled in, and the example.
UserMessage AddressMessage(std::string_view name, std::string_view example, std::string_view title,
                           std::u32string_view trimmed, const std::string& specific) {
    std::string text;
    text += name;
    text += " \"";
    text += PrintableText(trimmed);
    text += "\" is not valid.";
    text += kCr;
    text += kCr;
    text += Replace(specific, "{name}", name);
    text += kCr;
    text += kCr;
    text += "Example of a typical ";
    text += name;
    text += ": ";
    text += example;
    return {std::string(title), text, MessageIcon::Critical};
}

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

}  // namespace

std::u32string TrimBlanks32(std::u32string_view text) {
    const std::size_t first = text.find_first_not_of(U' ');
    if (first == std::u32string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(U' ');
    return std::u32string(text.substr(first, last - first + 1));
}

std::string Utf8Of(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        const auto u = static_cast<std::uint32_t>(c);
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (u >> 18)));
            out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

std::optional<UserMessage> ChkIP(std::u32string& text, std::string_view example, bool dhcpClient,
                                 std::string_view name, std::string_view title) {
    // The trimmed text stays in place even when a message is returned.
    text = TrimBlanks32(text);
    if (text.empty()) {
        if (dhcpClient) return std::nullopt;
        return UserMessage{
            std::string(title),
            "The " + std::string(name) + " cannot be left blank when DHCP is disabled.",
            MessageIcon::Critical};
    }
    const std::vector<std::u32string> parts = SplitAtDots(text);
    // A text without dots, such as "192", is one part.
    if (parts.size() == 1) {
        return AddressMessage(name, example, title, text,
                              "The {name} contains only one octet." + kMustContain);
    }
    if (parts.size() == 2 || parts.size() == 3) {
        return AddressMessage(
            name, example, title, text,
            "The {name} contains only " + std::to_string(parts.size()) + " octets." + kMustContain);
    }
    if (parts.size() > 4) {
        return AddressMessage(name, example, title, text,
                              "The {name} contains too many octets." + kMustContain);
    }
    for (const std::u32string& raw : parts) {
        // Each octet is trimmed again, so "192. 168.1.1" passes, while "1..2.3" hits the
        // empty-octet message.
        const std::u32string part = TrimBlanks32(raw);
        if (part.empty()) {
            return AddressMessage(
                name, example, title, text,
                "At least one of the octets in the {name} has no value." + kMustContain);
        }
        if (!std::all_of(part.begin(), part.end(), IsDigit)) {
            return AddressMessage(name, example, title, text,
                                  "An invalid character was found in the {name}. The numerical "
                                  "characters 0-9 and the periods seperating each octet are the "
                                  "only characters allowed in the {name}.");
        }
        int value = 0;
        // Only up to 3 digits are summed, so nothing overflows. "0255" has 4 digits and gets the
        // greater-than-255 message.
        if (part.size() <= 3)
            for (char32_t c : part) value = value * 10 + static_cast<int>(c - U'0');
        if (part.size() > 3 || value > 255) {
            return AddressMessage(name, example, title, text,
                                  "The {name} contains an octet with a value greater than 255. "
                                  "Each octet of the {name} must contain a numerical value that "
                                  "is from 0 to 255.");
        }
    }
    return std::nullopt;
}

// Unvalidated: "300" gives 300 & 0xFF = 44, a part without leading digits gives 0, and every part
// gives one byte.
std::vector<std::uint8_t> IPTextToBytes(std::u32string_view text) {
    const std::u32string trimmed = TrimBlanks32(text);
    if (trimmed.empty()) return {0, 0, 0, 0};
    std::vector<std::uint8_t> bytes;
    for (const std::u32string& part : SplitAtDots(trimmed))
        bytes.push_back(static_cast<std::uint8_t>(IdNumberValue(part) & 0xFF));
    return bytes;
}

std::array<std::uint8_t, 4> IPTextToOctets(std::u32string_view text) {
    const std::vector<std::uint8_t> bytes = IPTextToBytes(text);
    std::array<std::uint8_t, 4> octets{};
    // Parts beyond the fourth are dropped; missing parts stay 0.
    for (std::size_t i = 0; i < octets.size() && i < bytes.size(); ++i) octets[i] = bytes[i];
    return octets;
}

std::u32string UpperText(std::u32string_view text) {
    std::u32string out(text);
    for (char32_t& c : out) {
        // Latin-1 0xE0 to 0xFE move down 32, so é becomes É. 0xF7 and 0xFF stay.
        if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c -= 32;
    }
    return out;
}

std::optional<UserMessage> CheckHostName(std::u32string& text, bool dhcpClient) {
    text = UpperText(text);
    if (text.empty()) {
        // The reverse of ChkIP: a blank name is accepted only with the DHCP client off.
        if (!dhcpClient) return std::nullopt;
        return UserMessage{"DHCP Parameter Error",
                           "The Host Name cannot be left blank when DHCP is enabled.",
                           MessageIcon::Critical};
    }
    // Upper-casing comes first, so lower-case letters pass, but Latin-1 letters still fail.
    const bool valid = std::all_of(text.begin(), text.end(), [](char32_t c) {
        return IsDigit(c) || c == U'-' || (c >= U'A' && c <= U'Z');
    });
    if (valid) return std::nullopt;
    std::string message = "Host Name \"" + Utf8Of(text) + "\" is not valid.";
    message += kCr;
    message += kCr;
    message +=
        "An invalid character was found in the Host Name. The numerical characters 0-9, special "
        "character -, and alpha characters A-Z are the only characters allowed in the Host Name.";
    return UserMessage{"Host Name Parameter Error", message, MessageIcon::Critical};
}

std::string KeyTextBytes(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    // U+00E9 becomes byte 0xE9; U+20AC becomes '?'.
    for (char32_t c : text) out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
}

std::uint32_t IdNumberValue(std::u32string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == U' ') ++i;
    std::uint64_t value = 0;
    // Only spaces are skipped: "  12a3" gives 12. The 64-bit sum is checked after each digit, so
    // "4294967296" saturates to 4294967295.
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - U'0');
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

TextBoxState FilterKey(const TextBoxState& box, char32_t key, TextFilter filter, int maxLength) {
    TextBoxState out = box;
    const int size = static_cast<int>(box.text.size());
    // Clamping keeps out-of-range selections inside the text: selStart 10 on a 5-character text
    // puts the caret at 5.
    const int start = std::clamp(box.selStart, 0, size);
    const int length = std::clamp(box.selLength, 0, size - start);
    if (key == kBackspaceKey) {
        if (length > 0) {
            out.text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
            out.selStart = start;
        } else if (start > 0) {
            out.text.erase(static_cast<std::size_t>(start - 1), 1);
            out.selStart = start - 1;
        }
        out.selLength = 0;
        return out;
    }
    const bool accepted = filter == TextFilter::Digits ? IsDigit(key) : key >= 32 && key <= 126;
    // A rejected key returns the box as given, selection unclamped.
    if (!accepted) return box;
    // Counts the resulting length. With maxLength 4 and text "1234", replacing two selected
    // characters gives 3 and is accepted; with nothing selected it would give 5 and is refused.
    if (size - length + 1 > maxLength) return box;
    out.text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(length), 1, key);
    out.selStart = start + 1;
    out.selLength = 0;
    return out;
}

}  // namespace corvane
