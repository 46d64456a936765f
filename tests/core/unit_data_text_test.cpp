// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "app/text_util.h"
#include "params/unit_data_text.h"

namespace corvane {
namespace {

// The generic rule sentence follows the specific reason; its leading space separates the two
// sentences.
const std::string kMust =
    " The IP address must contain 4 octets, each separated by a period, and each octet must "
    "contain a numerical value that is from 0 to 255.";
const std::string kExample = "\r\rExample of a typical IP address: 192.168.1.100";

// Opening of each refusal: the field name, the text as shown in quotes, then two CRs before the
// reason.
std::string Head(const std::string& shown) {
    return "IP address \"" + shown + "\" is not valid.\r\r";
}

// One address check: input text and DHCP flag, whether it is accepted, the exact refusal text, and
// what the box holds after ChkIP has trimmed it in place.
struct AddressCase {
    std::u32string text;
    bool dhcp;
    bool ok;
    std::string message;     // expected text when refused
    std::u32string trimmed;  // what the box holds afterwards
};

// The rows show the checks' order and edges. Outer spaces are trimmed into the box, while spaces
// around periods are accepted. Leading zeros pass, but 0256 is refused by its value. A trailing
// period makes a fifth octet, reported as too many rather than as empty. Blank passes only with
// DHCP on. The value and character refusals replace kMust with their own rule sentence.
TEST(ChkIP, AcceptsAndRefusesWithExactTexts) {
    const AddressCase cases[] = {
        {U"192.168.1.100", false, true, "", U"192.168.1.100"},
        {U"  10 . 1 . 2 . 3  ", false, true, "", U"10 . 1 . 2 . 3"},
        {U"10.1.02.003", false, true, "", U"10.1.02.003"},
        {U"0.0.0.0", false, true, "", U"0.0.0.0"},
        {U"", true, true, "", U""},
        {U"   ", true, true, "", U""},
        {U"", false, false, "The IP address cannot be left blank when DHCP is disabled.", U""},
        {U"10", false, false,
         Head("10") + "The IP address contains only one octet." + kMust + kExample, U"10"},
        {U"10.1", false, false,
         Head("10.1") + "The IP address contains only 2 octets." + kMust + kExample, U"10.1"},
        {U"10.1.2", false, false,
         Head("10.1.2") + "The IP address contains only 3 octets." + kMust + kExample, U"10.1.2"},
        {U"10.1.2.3.", false, false,
         Head("10.1.2.3.") + "The IP address contains too many octets." + kMust + kExample,
         U"10.1.2.3."},
        {U"10..2.3", false, false,
         Head("10..2.3") + "At least one of the octets in the IP address has no value." + kMust +
             kExample,
         U"10..2.3"},
        {U"10.1.2.0256", false, false,
         Head("10.1.2.0256") +
             "The IP address contains an octet with a value greater than 255. Each octet of the "
             "IP address must contain a numerical value that is from 0 to 255." +
             kExample,
         U"10.1.2.0256"},
        {U"10.1.2.256", false, false,
         Head("10.1.2.256") +
             "The IP address contains an octet with a value greater than 255. Each octet of the "
             "IP address must contain a numerical value that is from 0 to 255." +
             kExample,
         U"10.1.2.256"},
        {U"10.1.x.3", false, false,
         Head("10.1.x.3") +
             "An invalid character was found in the IP address. The numerical characters 0-9 "
             "and the periods seperating each octet are the only characters allowed in the IP "
             "address." +
             kExample,
         U"10.1.x.3"},
        // Characters outside 32..126 are shown by their codes.
        {U"10.1.\t.3", false, false,
         Head("10.1.{9}.3") +
             "An invalid character was found in the IP address. The numerical characters 0-9 "
             "and the periods seperating each octet are the only characters allowed in the IP "
             "address." +
             kExample,
         U"10.1.\t.3"},
    };
    for (const AddressCase& c : cases) {
        std::u32string text = c.text;
        // The field name and example address are arguments, so one check serves several address
        // fields.
        const auto m =
            ChkIP(text, "192.168.1.100", c.dhcp, "IP address", "Ethernet Parameter Error");
        // PrintableText keeps the tab in one input readable in the failure trace.
        SCOPED_TRACE(PrintableText(c.text));
        EXPECT_EQ(!m.has_value(), c.ok);
        EXPECT_EQ(text, c.trimmed);
        if (m) {
            EXPECT_EQ(m->text, c.message);
            EXPECT_EQ(m->title, "Ethernet Parameter Error");
            EXPECT_EQ(m->icon, MessageIcon::Critical);
        }
    }
}

// The field name appears in the head, in the reason, in the rule sentence and in the example
// label. The example shown is the address passed in.
TEST(ChkIP, NameAndExampleFollowTheField) {
    std::u32string text = U"255.255";
    const auto m = ChkIP(text, "10.0.0.1", false, "Gateway Address", "Ethernet Parameter Error");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text,
              "Gateway Address \"255.255\" is not valid.\r\rThe Gateway Address contains only 2 "
              "octets. The Gateway Address must contain 4 octets, each separated by a period, and "
              "each octet must contain a numerical value that is from 0 to 255.\r\rExample of a "
              "typical Gateway Address: 10.0.0.1");
}

// No validation happens here. Each period-separated part is trimmed and read as a number, and
// leading zeros drop. Blank text gives four zeros. A two-part text gives two bytes, with 257 cut
// to 8 bits as 257 − 256 = 1. IPTextToOctets pads a short result with zeros to four.
TEST(IPTextToBytes, PartsTrimmedAndReducedToEightBits) {
    EXPECT_EQ(IPTextToBytes(U"192.168.1.100"), (std::vector<std::uint8_t>{192, 168, 1, 100}));
    EXPECT_EQ(IPTextToBytes(U" 10 . 1 . 2 . 3 "), (std::vector<std::uint8_t>{10, 1, 2, 3}));
    EXPECT_EQ(IPTextToBytes(U"10.1.02.003"), (std::vector<std::uint8_t>{10, 1, 2, 3}));
    EXPECT_EQ(IPTextToBytes(U""), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(IPTextToBytes(U"  "), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(IPTextToBytes(U"257.1"), (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(IPTextToOctets(U"7.8"), (std::array<std::uint8_t, 4>{7, 8, 0, 0}));
}

// Upper-casing happens before the check and stays in the box even when the name is refused. The
// quoted text in the message is the upper-cased one. A blank name passes without DHCP but is
// refused with it, under a different title.
TEST(CheckHostName, UpperCasesAndChecksCharacters) {
    struct Case {
        std::u32string text;
        bool dhcp;
        std::u32string after;
        std::string message;  // empty when accepted
        std::string title;
    };
    const std::string invalid =
        "\" is not valid.\r\rAn invalid character was found in the Host Name. The numerical "
        "characters 0-9, special character -, and alpha characters A-Z are the only characters "
        "allowed in the Host Name.";
    const Case cases[] = {
        {U"ab-1", false, U"AB-1", "", ""},
        {U"CABINET-7", true, U"CABINET-7", "", ""},
        {U"", false, U"", "", ""},
        {U"AB_1", false, U"AB_1", "Host Name \"AB_1" + invalid, "Host Name Parameter Error"},
        {U"ab 1", false, U"AB 1", "Host Name \"AB 1" + invalid, "Host Name Parameter Error"},
        {U"", true, U"", "The Host Name cannot be left blank when DHCP is enabled.",
         "DHCP Parameter Error"},
    };
    for (const Case& c : cases) {
        std::u32string text = c.text;
        const auto m = CheckHostName(text, c.dhcp);
        SCOPED_TRACE(PrintableText(c.text));
        EXPECT_EQ(text, c.after);
        EXPECT_EQ(m.has_value(), !c.message.empty());
        if (m) {
            EXPECT_EQ(m->text, c.message);
            EXPECT_EQ(m->title, c.title);
            EXPECT_EQ(m->icon, MessageIcon::Critical);
        }
    }
}

// Texts from outside on their way to a terminal or into a message: control characters escaped,
// everything else kept, and a long quote cut between characters.
TEST(TextRules, ControlCharactersEscapedAndQuotesCut) {
    // In single-byte escaping ESC, BEL, LF and DEL become {27}, {7}, {10} and {127}. 0x9B is
    // escaped as {155}, while 0xE9 and printable bytes pass through.
    EXPECT_EQ(EscapeControlBytes("A\x1b]0;T\x07\n\x7f\x9b\xe9~"),
              "A{27}]0;T{7}{10}{127}{155}\xe9~");
    // UTF-8: U+009B (C2 9B) is a control character, U+0101 (C4 81) is a letter.
    EXPECT_EQ(EscapeControlsUtf8("\x1b\xc2\x9b\xc4\x81\xc3\xa9\t"), "{27}{155}\xc4\x81\xc3\xa9{9}");
    // A CR inside a quoted text is escaped. 60 characters fit whole; a 61st turns the tail into
    // "..." plus a count in the singular.
    EXPECT_EQ(QuotedForMessage("ab\rc"), "\"ab{13}c\"");
    EXPECT_EQ(QuotedForMessage(std::string(60, 'x')), "\"" + std::string(60, 'x') + "\"");
    EXPECT_EQ(QuotedForMessage(std::string(61, 'x')),
              "\"" + std::string(60, 'x') + "...\" (and 1 more character)");
    std::string accents;
    for (int i = 0; i < 70; ++i) accents += "\xc3\xa9";
    // The limit counts characters, not bytes. A limit of 3 keeps three two-byte letters and
    // reports 70 − 3 = 67 more, in the plural.
    EXPECT_EQ(QuotedForMessage(accents, 3),
              "\"\xc3\xa9\xc3\xa9\xc3\xa9...\" (and 67 more characters)");
}

TEST(TextRules, PrintableKeyBytesAndIdNumber) {
    // PrintableText escapes every code point outside 32..126 by its number, so é is {233} and € is
    // {8364}.
    EXPECT_EQ(PrintableText(U"A\tB~ \x7f"), "A{9}B~ {127}");
    EXPECT_EQ(PrintableText(U"\u00e9\u20ac"), "{233}{8364}");
    // KeyTextBytes writes code points up to 255 as one byte each and replaces larger ones with
    // '?'.
    EXPECT_EQ(KeyTextBytes(U"Main \u00e9\u20ac"), std::string("Main \xe9?"));
    EXPECT_EQ(IdNumberValue(U"007"), 7u);
    EXPECT_EQ(IdNumberValue(U""), 0u);
    // Leading spaces are skipped and reading stops at the first non-digit. Blank gives 0, and a
    // value too large for 32 bits is clamped to 0xFFFFFFFF.
    EXPECT_EQ(IdNumberValue(U"  300x"), 300u);
    EXPECT_EQ(IdNumberValue(U"99999999999"), 0xFFFFFFFFu);
    EXPECT_EQ(Utf8Of(U"A\u00e9"), "A\xc3\xa9");
}

// TextBoxState holds the text, the caret or selection start, and the selection length. A key typed
// with a selection replaces or deletes the selected run and leaves the caret after it with no
// selection.
TEST(FilterKey, BackspaceSelectionAndRange) {
    struct Case {
        TextBoxState before;
        char32_t key;
        TextFilter filter;
        TextBoxState after;
    };
    const Case cases[] = {
        // Backspace at the start of an empty box changes nothing.
        {{U"", 0, 0}, kBackspaceKey, TextFilter::Text, {U"", 0, 0}},
        {{U"abc", 0, 0}, kBackspaceKey, TextFilter::Text, {U"abc", 0, 0}},
        {{U"abc", 2, 0}, kBackspaceKey, TextFilter::Text, {U"ac", 1, 0}},
        {{U"abcd", 1, 2}, kBackspaceKey, TextFilter::Text, {U"ad", 1, 0}},
        {{U"ab", 2, 0}, U'~', TextFilter::Text, {U"ab~", 3, 0}},
        {{U"ab", 1, 0}, U' ', TextFilter::Text, {U"a b", 2, 0}},
        {{U"abcd", 1, 2}, U'X', TextFilter::Text, {U"aXd", 2, 0}},
        // Above 126 (an accented letter), control characters (Ctrl+V is 22) are discarded.
        {{U"ab", 2, 0}, U'\u00e9', TextFilter::Text, {U"ab", 2, 0}},
        {{U"ab", 2, 0}, 22, TextFilter::Text, {U"ab", 2, 0}},
        {{U"ab", 2, 0}, 127, TextFilter::Text, {U"ab", 2, 0}},
        {{U"12", 2, 0}, U'3', TextFilter::Digits, {U"123", 3, 0}},
        {{U"12", 2, 0}, U'a', TextFilter::Digits, {U"12", 2, 0}},
        {{U"12", 1, 0}, kBackspaceKey, TextFilter::Digits, {U"2", 0, 0}},
        // Full box: typing stops, replacing a selection still works.
        {{U"12345678", 8, 0}, U'9', TextFilter::Digits, {U"12345678", 8, 0}},
        {{U"12345678", 0, 1}, U'9', TextFilter::Digits, {U"92345678", 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PrintableText(c.before.text) + " key " + std::to_string(c.key));
        // Every row uses a maximum length of 8, which the full-box rows reach.
        EXPECT_EQ(FilterKey(c.before, c.key, c.filter, 8), c.after);
    }
}

}  // namespace
}  // namespace corvane
