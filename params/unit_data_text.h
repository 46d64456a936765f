// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message.h"
#include "app/text_util.h"

namespace corvane {

// The text rules of the unit-data forms, kept apart from the widgets. Box texts are taken as
// code points (a box may hold any character a paste brought in); messages come back as data
// with their texts in UTF-8.

// Leading and trailing blanks (spaces only) removed.
std::u32string TrimBlanks32(std::u32string_view text);

// UTF-8 of a box text, for message texts.
std::string Utf8Of(std::u32string_view text);

// The address check of the Ethernet section. Trims `text` in place (the box shows the trimmed
// text afterwards). Returns nothing when the text is acceptable, else the message to show
// (critical icon, the given title). A blank text is acceptable only with the DHCP client on.
std::optional<UserMessage> ChkIP(std::u32string& text, std::string_view example, bool dhcpClient,
                                 std::string_view name, std::string_view title);

// An address text as bytes: the trimmed text split at ".", one byte per part, each the part's
// numeric value reduced to its low 8 bits; an empty text gives four 0 bytes.
std::vector<std::uint8_t> IPTextToBytes(std::u32string_view text);
// The first four bytes of IPTextToBytes in dotted order (missing parts 0).
std::array<std::uint8_t, 4> IPTextToOctets(std::u32string_view text);

// The host-name check: upper-cases `text` in place, then accepts an empty text unless the DHCP
// client is on, and a non-empty one made only of "0"-"9", "-" and "A"-"Z".
std::optional<UserMessage> CheckHostName(std::u32string& text, bool dhcpClient);

// Upper case of the ASCII and Latin-1 letters; everything else unchanged.
std::u32string UpperText(std::u32string_view text);

// A box text as the one byte per character the key stores: codes 0 to 255 as they are, any
// other character (it can only come from a paste) as "?".
std::string KeyTextBytes(std::u32string_view text);

// The numeric value of the Rpn ID number box: leading blanks skipped, then the digits up to the
// first other character; 0 when there are none; saturates at the largest 32-bit value.
std::uint32_t IdNumberValue(std::u32string_view text);

// The key filter of the identification boxes: what a key press does to a box. Backspace
// deletes the selection, or the character before the caret, and is then consumed; any other
// key is accepted only when it is a printable character (32 to 126; "0" to "9" for the digit
// filter) and the result does not exceed maxLength; an accepted key replaces the selection.
enum class TextFilter { Text, Digits };
struct TextBoxState {
    std::u32string text;
    int selStart = 0;   // caret when nothing is selected
    int selLength = 0;  // always >= 0
    bool operator==(const TextBoxState&) const = default;
};
inline constexpr char32_t kBackspaceKey = 8;
TextBoxState FilterKey(const TextBoxState& box, char32_t key, TextFilter filter, int maxLength);

}  // namespace corvane
