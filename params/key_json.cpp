// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/key_json.h"

#include "app/text_util.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace corvane {

namespace {

using Json = nlohmann::ordered_json;

// Key texts are bytes; in JSON each byte is the character of that code (Latin-1), so every
// text a key holds has a JSON form (Latin1ToUtf8) and comes back as the same bytes.
// The bytes of a UTF-8 text whose characters all lie from U+0001 to U+00FF; nullopt otherwise.
std::optional<std::string> Utf8ToBytes(const std::string& text) {
    // Only ASCII and two-byte sequences led by C2 or C3 are accepted, and these are exactly U+0080
    // to U+00FF. For example, "é" (C3 A9) becomes ((3) << 6) | 0x29 = 0xE9.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A zero byte is refused because key texts start at U+0001.
        if (b == 0) return std::nullopt;
        if (b < 0x80) {
            out.push_back(text[i]);
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[++i]);
            // The second byte must be a continuation byte (10xxxxxx); anything else is not valid
            // UTF-8.
            if ((next & 0xC0) != 0x80) return std::nullopt;
            out.push_back(static_cast<char>(((b & 0x03) << 6) | (next & 0x3F)));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The result lists channels in ascending order, and only those from 1 to count. Set bits above
// count are not shown.
Json ChannelList(ChannelSet set, int count) {
    Json list = Json::array();
    for (int n = 1; n <= count; ++n)
        if (HasChannel(set, n)) list.push_back(n);
    return list;
}

std::string Address(const std::array<std::uint8_t, 4>& a) {
    return DottedAddress(a);
}

Json EthernetJson(const EthernetParams& e) {
    return Json{{"loadFromKey", e.loadFromKey},        {"dhcpClient", e.dhcpClient},
                {"dhcpServer", e.dhcpServer},          {"ipAddress", Address(e.ip)},
                {"subnetMask", Address(e.subnet)},     {"gateway", Address(e.gateway)},
                {"hostName", Latin1ToUtf8(e.hostName)}};
}

// Each pair appears once as [a, b] with a < b. ReadPermissives accepts only that spelling, so an
// export reads back unchanged.
Json PermissiveList(const Permissives& p) {
    Json list = Json::array();
    for (int a = 1; a <= p.channels; ++a)
        for (int b = a + 1; b <= p.channels; ++b)
            if (p.permissive(a, b)) list.push_back(Json::array({a, b}));
    return list;
}

Json LackOfSignalJson(const LackOfSignal& los) {
    Json maps = Json::array();
    // The maps are written in stored order, and ReadLackOfSignal expects exactly four of them.
    for (const ChannelSet set : los.darkMap) maps.push_back(ChannelList(set, 32));
    return Json{{"enabled", ChannelList(los.enable, 32)}, {"darkChannelMaps", maps}};
}

Json MultipleInputJson(const MultipleInput& mi, int channels) {
    return Json{{"greenYellow", ChannelList(mi.greenYellow, channels)},
                {"yellowRed", ChannelList(mi.yellowRed, channels)},
                {"greenRed", ChannelList(mi.greenRed, channels)}};
}

Json ClearanceJson(const Clearance& c, int channels) {
    return Json{{"minimumYellow", ChannelList(c.minYellow, channels)},
                {"minimumYellowPlusRed", ChannelList(c.minYellowPlusRed, channels)}};
}

Json FieldCheckJson(const FieldCheck& f) {
    return Json{{"red", ChannelList(f.red, 32)},
                {"yellow", ChannelList(f.yellow, 32)},
                {"green", ChannelList(f.green, 32)}};
}

// Index 0 is "none". The colour is masked with 3, so every stored value names a colour, and
// ReadVirtual maps the names back to the same indices.
constexpr std::string_view kColourNames[4] = {"none", "red", "yellow", "green"};
constexpr std::string_view kInputNames[3] = {"red", "yellow", "green"};

Json VirtualJson(const VirtualChannels& vc) {
    Json list = Json::array();
    for (int v = 0; v < 4; ++v) {
        // Entries are labelled 29 to 32, and ReadVirtual checks that each entry's channel is 29
        // plus its position.
        Json entry{{"channel", 29 + v}};
        for (int c = 0; c < 3; ++c) {
            const VirtualSource& s = vc.source[v][c];
            entry[std::string(kInputNames[c])] =
                s.assigned() ? Json{{"channel", s.channel}, {"colour", kColourNames[s.colour & 3]}}
                             : Json(nullptr);
        }
        list.push_back(entry);
    }
    return list;
}

Json ChannelOrNull(std::uint8_t channel) {
    // Zero and values above 32 become null. This matches the form, which shows those as none, and
    // ChannelOrNone on import, which reads null as 0.
    return channel >= 1 && channel <= 32 ? Json(channel) : Json(nullptr);
}

Json FyaJson(const FyaAssignments& fya) {
    Json list = Json::array();
    for (int k = 1; k <= fya.pairCount; ++k) {
        const FyaPair& p = fya.pairs[k - 1];
        list.push_back(Json{{"pair", k},
                            {"enabled", p.enabled},
                            {"olpChannel", p.olpChannel},
                            {"protectedChannel", ChannelOrNull(p.protectedChannel)},
                            {"opposingThroughChannel", ChannelOrNull(p.opposingChannel)},
                            {"flashRateDetect", p.flashRateDetect},
                            {"redYellowInputEnable", p.redYellowEnable},
                            {"yellowTrapDetect", p.yellowTrapDetect}});
    }
    return list;
}

// Name i stands for option bit i. Export asks HasOption with i, and import sets 1 << i, so the
// order here fixes the bit of each name.
constexpr std::array<std::string_view, 11> kRpnOptionNames = {
    "wdtTiming1000ms",     "wdtClearOnPowerUp",      "redCableFault",    "recurrentPulseDisable",
    "sf1PolarityInverted", "redFailTimingShort",     "lumivex",          "dualIndicationTimingLong",
    "acBrownout92V",       "mcCoilPolarityInverted", "configChangeFault"};
// The index is the baud code in both directions: export looks up kBauds[baudCode], and ReadComm
// stores the position of the rate it finds.
constexpr int kBauds[4] = {9600, 4800, 2400, 1200};
constexpr std::string_view kParityNames[3] = {"none", "even", "odd"};
constexpr std::string_view kRpnFyaModes[3] = {"FYA", "FYAC", "FYAC-H"};

Json CommJson(const CommPort& p) {
    return Json{{"baud", kBauds[p.baudCode & 3]},
                {"parity", kParityNames[static_cast<int>(p.parity)]},
                {"dtr", p.dtr}};
}

Json VtrJson(const VtrKey& k) {
    const VtrUnitData& u = k.unitData;
    Json unit{{"minimumFlashSeconds", u.minFlash},
              {"supply12VMonitor", u.supply12V},
              {"amu", Json::array({u.amu[0], u.amu[1], u.amu[2], u.amu[3]})},
              {"monitorId", Latin1ToUtf8(u.monitorId)},
              {"userId", Latin1ToUtf8(u.userId)},
              {"ethernet", EthernetJson(u.ethernet)}};
    Json scale = Json::array();
    Json threshold = Json::array();
    // The index is the full-scale code. ReadVtr inverts this with the same table, so 0 means 250
    // mA and 3 means 1000 mA.
    static constexpr int kScaleMa[4] = {250, 330, 500, 1000};
    for (int i = 0; i < VtrCurrentSense::kChannels; ++i) {
        scale.push_back(kScaleMa[k.currentSense.fullScale[i] & 3]);
        // The form shows and writes a stored threshold above its range as the range's top.
        threshold.push_back(
            std::min(k.currentSense.thresholdPercent[i], VtrCurrentSense::kMaxThreshold));
    }
    return Json{{"unitData", unit},
                {"permissives", PermissiveList(k.permissives)},
                {"lackOfSignal", LackOfSignalJson(k.lackOfSignal)},
                {"multipleInput", MultipleInputJson(k.multipleInput, 32)},
                {"clearance", ClearanceJson(k.clearance, 32)},
                {"currentSense",
                 Json{{"enabled", ChannelList(k.currentSense.enable, VtrCurrentSense::kChannels)},
                      {"fullScaleMilliamps", scale},
                      {"thresholdPercent", threshold}}},
                {"fieldCheck", FieldCheckJson(k.fieldCheck)},
                {"yellowDisable", ChannelList(k.yellowDisable.channels, 28)},
                {"virtualChannels", VirtualJson(k.virtualChannels)},
                {"flashingYellowArrows", FyaJson(k.fya)}};
}

Json Vtr2Json(const Vtr2Key& k) {
    const Vtr2UnitData& u = k.unitData;
    Json unit{{"minimumFlashSeconds", u.minFlash},
              {"supply12VMonitor", u.supply12V},
              {"supply48VMonitor", u.supply48V},
              {"hdfu2Monitor", u.hdfu2},
              {"switchPackChannels", ChannelList(u.channelEnable, 32)},
              {"monitorId", Latin1ToUtf8(u.monitorId)},
              {"userId", Latin1ToUtf8(u.userId)},
              {"ethernet", EthernetJson(u.ethernet)}};
    Json current = Json::object();
    for (int c = 0; c < 3; ++c) {
        Json thresholds = Json::array();
        // All 32 thresholds per colour are written in milliamps as held, whether or not the
        // channel is enabled.
        for (const std::uint16_t ma : k.currentSense.thresholdMa[c]) thresholds.push_back(ma);
        current[std::string(kInputNames[c])] =
            Json{{"enabled", ChannelList(k.currentSense.enable[c], 32)},
                 {"noLoadThresholdMilliamps", thresholds}};
    }
    return Json{{"unitData", unit},
                {"permissives", PermissiveList(k.permissives)},
                {"lackOfSignal", LackOfSignalJson(k.lackOfSignal)},
                {"multipleInput", MultipleInputJson(k.multipleInput, 32)},
                {"clearance", ClearanceJson(k.clearance, 32)},
                {"currentSense", current},
                {"fieldCheck", FieldCheckJson(k.fieldCheck)},
                {"yellowDisable", ChannelList(k.yellowDisable.channels, 32)},
                {"virtualChannels", VirtualJson(k.virtualChannels)},
                {"flashingYellowArrows", FyaJson(k.fya)},
                {"specialFunctions", Json{{"value", k.specialFunctions.value}}}};
}

Json RpnJson(const RpnKey& k) {
    const RpnUnitData& u = k.unitData;
    Json options = Json::object();
    for (std::size_t i = 0; i < kRpnOptionNames.size(); ++i)
        options[std::string(kRpnOptionNames[i])] = HasOption(u, static_cast<int>(i));
    Json pairs = Json::array();
    // Bit i of the mask stands for pair i + 1, and the list shows the pair numbers in ascending
    // order.
    for (int i = 0; i < 4; ++i)
        if ((u.fya.pairs >> i) & 1) pairs.push_back(i + 1);
    Json unit{
        {"minimumFlashSeconds", u.minFlash},
        {"options", options},
        {"comm1", CommJson(u.comm1)},
        {"comm2", CommJson(u.comm2)},
        {"monitorIdNumber", u.monitorIdNumber},
        {"monitorName", Latin1ToUtf8(u.monitorName)},
        {"flashingYellowArrows", Json{{"mode", kRpnFyaModes[static_cast<int>(u.fya.mode)]},
                                      {"pairs", pairs},
                                      {"flashRateFaultDisabled", u.fya.flashRateFaultDisabled}}},
        {"ethernet", EthernetJson(u.ethernet)}};
    return Json{{"unitData", unit},
                {"permissives", PermissiveList(k.permissives)},
                {"redFail", ChannelList(k.redFail.channels, kRedFailChannels)},
                {"multipleInput", MultipleInputJson(k.multipleInput, 18)},
                {"clearance", ClearanceJson(k.clearance, 18)},
                {"yellowDisable", ChannelList(k.yellowDisable.channels, 18)}};
}

// ---------------------------------------------------------------------------------------
// Reading: every getter knows its field's path and allowed range and records a refusal
// instead of throwing, so one pass names every problem of a file.

std::string JsonTypeName(const Json& j) {
    // The integer test must come before is_number, which is also true for integers.
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "true or false";
    if (j.is_number_integer()) return "a whole number";
    if (j.is_number()) return "a number with a fraction";
    if (j.is_string()) return "a text";
    if (j.is_array()) return "a list";
    return "an object";
}

// A text from the file as a refusal shows it: quoted, control characters escaped, and cut
// short, since it may be long.
std::string Quoted(const std::string& text) {
    return QuotedForMessage(text);
}

// A field name or a token from the file as a refusal shows it: as it is when short and plain,
// otherwise quoted like a text.
std::string ShownName(const std::string& name) {
    const std::string quoted = Quoted(name);
    // When quoting added only the two quote marks, the name needed no escaping or cutting and is
    // shown bare. For example, "red" quotes to 5 characters, 3 + 2, so red is shown as it is.
    return name.size() + 2 == quoted.size() ? name : quoted;
}

// The parser's own words quote what it last read; that part is shown like a quoted text.
std::string ParserMessage(const std::string& what) {
    static constexpr std::string_view kLastRead = "last read: '";
    // The part after the parser's "last read: '" marker is the token it read. Only that part is
    // quoted; the rest has only its control characters escaped.
    const std::size_t at = what.find(kLastRead);
    if (at == std::string::npos) return EscapeControlsUtf8(what);
    std::string token = what.substr(at + kLastRead.size());
    // This drops the closing quote that pairs with the marker's opening one, so the token is not
    // quoted twice.
    if (!token.empty() && token.back() == '\'') token.pop_back();
    return EscapeControlsUtf8(what.substr(0, at)) + "last read: " + Quoted(token);
}

using Names = std::vector<std::string_view>;

std::string Join(const Names& names) {
    std::string out;
    for (const std::string_view n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

// The getters return a fallback (0, false, an empty text or nullptr) after any refusal so that
// reading goes on. Because KeyModelFromJson returns no model once any refusal is recorded, a
// fallback never reaches a result.
class Reader {
  public:
    std::vector<std::string> errors;
    // Refusals past the listed ones are only counted: a text near the size bound can hold
    // hundreds of thousands of them.
    std::size_t unlisted = 0;

    void refuse(const std::string& path, const std::string& what, const std::string& allowed) {
        // At most kKeyJsonMaxProblems refusals are kept as text, and later ones only raise the
        // count.
        if (errors.size() >= kKeyJsonMaxProblems) {
            ++unlisted;
            return;
        }
        errors.push_back(path + ": " + what + "; allowed: " + allowed);
    }

    std::vector<std::string> takeErrors() {
        // The count is added as one closing line, with "problem" in the plural above one.
        if (unlisted > 0)
            errors.push_back("and " + std::to_string(unlisted) + " more problem" +
                             (unlisted > 1 ? "s" : "") + ", not listed");
        // This moves the list out and leaves errors empty, so it belongs at the end of reading.
        return std::move(errors);
    }

    static std::string child(const std::string& path, std::string_view key) {
        // A top-level key has an empty path and gets no leading dot, so paths read
        // "unitData.minimumFlashSeconds".
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }
    static std::string item(const std::string& path, std::size_t index) {
        return path + "[" + std::to_string(index) + "]";
    }

    // The member `key` of `obj`, or nullptr with a refusal when it is missing.
    const Json* member(const Json& obj, const std::string& path, std::string_view key,
                       const std::string& allowed) {
        // A non-object parent gives nullptr without a refusal. Callers pass parents that object()
        // has already checked, so a wrong type is refused once, where it was read.
        if (!obj.is_object()) return nullptr;
        const auto it = obj.find(std::string(key));
        if (it == obj.end()) {
            refuse(child(path, key), "missing", allowed);
            return nullptr;
        }
        return &*it;
    }

    // An object with exactly these fields: unknown ones are refused here, missing ones by the
    // getters that look for them.
    const Json* object(const Json* j, const std::string& path, const Names& keys) {
        // A missing parent passes on as nullptr, and every getter returns its fallback quietly for
        // it. A missing section is therefore refused once, not once for each of its fields.
        if (j == nullptr) return nullptr;
        if (!j->is_object()) {
            refuse(path.empty() ? "(top level)" : path, "wrong type, " + JsonTypeName(*j),
                   "an object with the fields " + Join(keys));
            return nullptr;
        }
        // Unknown fields are refused, but the object is still returned so that its known fields
        // are still read and checked.
        for (auto it = j->begin(); it != j->end(); ++it) {
            if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
                refuse(child(path, ShownName(it.key())), "unknown field",
                       "the fields " + Join(keys));
        }
        return j;
    }
    const Json* object(const Json* parent, const std::string& path, std::string_view key,
                       const Names& keys) {
        if (parent == nullptr) return nullptr;
        // A missing object is refused with the list of its fields as the allowed text.
        return object(member(*parent, path, key, "an object with the fields " + Join(keys)),
                      child(path, key), keys);
    }

    static std::string rangeText(long long min, long long max) {
        return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    }

    std::optional<long long> wholeNumber(const Json& j, const std::string& path, long long min,
                                         long long max, const std::string& allowedText = {}) {
        // Callers checking one entry of a list pass the whole list's rule, so each refusal names
        // what the list allows.
        const std::string allowed = allowedText.empty() ? rangeText(min, max) : allowedText;
        if (!j.is_number_integer()) {
            refuse(path, "wrong type, " + JsonTypeName(j), allowed);
            return std::nullopt;
        }
        bool inRange = false;
        long long value = 0;
        // Unsigned values are compared as uint64 against max before any cast, so a huge number
        // such as 18446744073709551615 is refused and does not wrap to a negative value. The &&
        // order casts only values already at most max.
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            inRange = u <= static_cast<std::uint64_t>(max) && static_cast<long long>(u) >= min;
            value = inRange ? static_cast<long long>(u) : 0;
            if (!inRange) refuse(path, std::to_string(u) + " is out of range", allowed);
        } else {
            value = j.get<long long>();
            inRange = value >= min && value <= max;
            if (!inRange) refuse(path, std::to_string(value) + " is out of range", allowed);
        }
        if (!inRange) return std::nullopt;
        return value;
    }
    long long number(const Json* obj, const std::string& path, std::string_view key, long long min,
                     long long max, long long fallback = 0) {
        // A missing parent, a missing member or a refused value all yield the fallback.
        if (obj == nullptr) return fallback;
        const Json* j = member(*obj, path, key, rangeText(min, max));
        if (j == nullptr) return fallback;
        return wholeNumber(*j, child(path, key), min, max).value_or(fallback);
    }

    bool flag(const Json* obj, const std::string& path, std::string_view key) {
        if (obj == nullptr) return false;
        const Json* j = member(*obj, path, key, "true or false");
        if (j == nullptr) return false;
        if (!j->is_boolean()) {
            refuse(child(path, key), "wrong type, " + JsonTypeName(*j), "true or false");
            return false;
        }
        return j->get<bool>();
    }

    // A text of up to `limit` characters from U+0020 to U+00FF, as bytes. Control characters
    // are refused, as the program's text boxes let none in: from a key they would reach a
    // terminal with the report.
    std::string text(const Json* obj, const std::string& path, std::string_view key,
                     std::size_t limit, bool hostName = false) {
        // The allowed text is built first so that the missing, wrong-type and content refusals all
        // show the same rule.
        const std::string allowed = "a text of up to " + std::to_string(limit) +
                                    " characters from U+0020 to U+00FF, not U+007F" +
                                    (hostName ? ", without blanks or lower-case letters" : "");
        if (obj == nullptr) return {};
        const Json* j = member(*obj, path, key, allowed);
        if (j == nullptr) return {};
        const std::string where = child(path, key);
        if (!j->is_string()) {
            refuse(where, "wrong type, " + JsonTypeName(*j), allowed);
            return {};
        }
        // Characters above U+00FF, and NUL, cannot be stored as one byte each and are refused.
        const auto bytes = Utf8ToBytes(j->get<std::string>());
        if (!bytes) {
            refuse(where, "holds a character the key cannot store", allowed);
            return {};
        }
        // Only bytes below 32 and 127 count as control characters. The range U+0080 to U+009F
        // passes, as the allowed text says.
        const auto control = std::find_if(bytes->begin(), bytes->end(), [](char c) {
            return static_cast<unsigned char>(c) < 32 || c == 127;
        });
        if (control != bytes->end()) {
            // Each byte is one character, so the byte index plus one is the character position
            // counted from 1.
            refuse(where,
                   "holds the control character " + EscapeControlBytes(std::string(1, *control)) +
                       " at character " + std::to_string(control - bytes->begin() + 1),
                   allowed);
            return {};
        }
        // The limit is counted in key bytes, so "é" counts once even though its UTF-8 form is two
        // bytes.
        if (bytes->size() > limit) {
            refuse(where, std::to_string(bytes->size()) + " characters are too many", allowed);
            return {};
        }
        // Host names also refuse blanks and the letters a to z; other bytes pass.
        if (hostName && std::any_of(bytes->begin(), bytes->end(),
                                    [](char c) { return c == ' ' || (c >= 'a' && c <= 'z'); })) {
            refuse(where, "holds a blank or a lower-case letter", allowed);
            return {};
        }
        return *bytes;
    }

    // One of a few names.
    int choice(const Json* obj, const std::string& path, std::string_view key, const Names& names) {
        // The result is the position of the matching name. Every refusal returns 0, the first
        // name.
        const std::string allowed = "one of " + Join(names);
        if (obj == nullptr) return 0;
        const Json* j = member(*obj, path, key, allowed);
        if (j == nullptr) return 0;
        if (j->is_string()) {
            const std::string s = j->get<std::string>();
            int index = 0;
            for (const std::string_view n : names) {
                if (n == s) return index;
                ++index;
            }
            refuse(child(path, key), Quoted(s) + " is not a known value", allowed);
        } else {
            refuse(child(path, key), "wrong type, " + JsonTypeName(*j), allowed);
        }
        return 0;
    }

    // A list of channel numbers 1 to count, each at most once.
    ChannelSet channelsAt(const Json* j, const std::string& path, int count,
                          std::string_view noun = "channel") {
        const std::string allowed = "a list of " + std::string(noun) + " numbers from 1 to " +
                                    std::to_string(count) + ", each once";
        if (j == nullptr) return 0;
        if (!j->is_array()) {
            refuse(path, "wrong type, " + JsonTypeName(*j), allowed);
            return 0;
        }
        ChannelSet set = 0;
        for (std::size_t i = 0; i < j->size(); ++i) {
            // Each entry is checked on its own, and a refused entry is skipped while the rest
            // still build the set.
            const auto n = wholeNumber((*j)[i], item(path, i), 1, count, allowed);
            if (!n) continue;
            // A repeat is refused, but setting the bit again leaves the set unchanged.
            if (HasChannel(set, static_cast<int>(*n)))
                refuse(item(path, i),
                       std::string(noun) + " " + std::to_string(*n) + " is listed twice", allowed);
            set = WithChannel(set, static_cast<int>(*n), true);
        }
        return set;
    }
    ChannelSet channels(const Json* obj, const std::string& path, std::string_view key, int count,
                        std::string_view noun = "channel") {
        if (obj == nullptr) return 0;
        // A missing member gives nullptr here, and channelsAt turns that into the empty set.
        return channelsAt(member(*obj, path, key,
                                 "a list of " + std::string(noun) + " numbers from 1 to " +
                                     std::to_string(count) + ", each once"),
                          child(path, key), count, noun);
    }

    // A list of exactly `size` entries; nullptr (with a refusal) otherwise.
    const Json* list(const Json* obj, const std::string& path, std::string_view key,
                     std::size_t size, const std::string& entries) {
        const std::string allowed = "a list of " + std::to_string(size) + " " + entries;
        if (obj == nullptr) return nullptr;
        const Json* j = member(*obj, path, key, allowed);
        if (j == nullptr) return nullptr;
        if (!j->is_array()) {
            refuse(child(path, key), "wrong type, " + JsonTypeName(*j), allowed);
            return nullptr;
        }
        // A list of the wrong length is refused as a whole, so none of its entries are read.
        if (j->size() != size) {
            refuse(child(path, key), std::to_string(j->size()) + " entries", allowed);
            return nullptr;
        }
        return j;
    }

    std::array<std::uint8_t, 4> address(const Json* obj, const std::string& path,
                                        std::string_view key) {
        const std::string allowed = "a dotted address of four numbers from 0 to 255";
        if (obj == nullptr) return {};
        const Json* j = member(*obj, path, key, allowed);
        if (j == nullptr) return {};
        const std::string where = child(path, key);
        if (!j->is_string()) {
            refuse(where, "wrong type, " + JsonTypeName(*j), allowed);
            return {};
        }
        const std::string s = j->get<std::string>();
        std::array<std::uint8_t, 4> octets{};
        std::size_t pos = 0;
        for (int i = 0; i < 4; ++i) {
            std::size_t end = pos;
            while (end < s.size() && s[end] >= '0' && s[end] <= '9' && end - pos < 4) ++end;
            // A leading zero ("01") reads as octal to some tools: refused, not guessed.
            const bool digits = end > pos && end - pos <= 3 && (end - pos == 1 || s[pos] != '0');
            // A run that is not one to three digits, or that has a leading zero, gets the value
            // 256, so the range test below refuses it.
            const int value = digits ? std::stoi(s.substr(pos, end - pos)) : 256;
            // The first three octets must be followed by a dot and the fourth by the end of the
            // text. "1.2.3.4." and "1.2.3" are both refused.
            const bool separator = i < 3 ? (end < s.size() && s[end] == '.') : end == s.size();
            if (value > 255 || !separator) {
                refuse(where, Quoted(s) + " is not an address", allowed);
                return {};
            }
            octets[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
            // This steps past the dot. After the fourth octet the value is no longer used.
            pos = end + 1;
        }
        return octets;
    }
};

EthernetParams ReadEthernet(Reader& r, const Json* unit, const std::string& path) {
    const std::string p = Reader::child(path, "ethernet");
    const Json* e = r.object(unit, path, "ethernet",
                             {"loadFromKey", "dhcpClient", "dhcpServer", "ipAddress", "subnetMask",
                              "gateway", "hostName"});
    EthernetParams out;
    out.loadFromKey = r.flag(e, p, "loadFromKey");
    out.dhcpClient = r.flag(e, p, "dhcpClient");
    out.dhcpServer = r.flag(e, p, "dhcpServer");
    out.ip = r.address(e, p, "ipAddress");
    out.subnet = r.address(e, p, "subnetMask");
    out.gateway = r.address(e, p, "gateway");
    // The last argument turns on the host-name rule that refuses blanks and lower-case letters.
    out.hostName = r.text(e, p, "hostName", kHostNameSize, true);
    return out;
}

Permissives ReadPermissives(Reader& r, const Json* root, Family family) {
    // Reading starts from the family's default permissives, whose channel count sets the upper
    // bound n for every pair.
    Permissives p = DefaultPermissives(family);
    const int n = p.channels;
    const std::string allowed =
        "a list of pairs [a, b] of channel numbers, 1 <= a < b <= " + std::to_string(n) +
        ", each pair once";
    // Without a root, or without a permissives member, the default comes back unchanged.
    const Json* list = root ? r.member(*root, "", "permissives", allowed) : nullptr;
    if (list == nullptr) return p;
    if (!list->is_array()) {
        r.refuse("permissives", "wrong type, " + JsonTypeName(*list), allowed);
        return p;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& pair = (*list)[i];
        const std::string where = Reader::item("permissives", i);
        // Each entry must be a list of two. A longer or shorter list is named by its size, for
        // example "a list of 3".
        if (!pair.is_array() || pair.size() != 2) {
            r.refuse(where,
                     "wrong type, " + JsonTypeName(pair) +
                         (pair.is_array() ? " of " + std::to_string(pair.size()) : ""),
                     allowed);
            continue;
        }
        const auto a = r.wholeNumber(pair[0], Reader::item(where, 0), 1, n, allowed);
        const auto b = r.wholeNumber(pair[1], Reader::item(where, 1), 1, n, allowed);
        if (!a || !b) continue;
        // [3, 3] and [5, 2] are both refused, so each pair has the one spelling that
        // PermissiveList writes.
        if (*a >= *b) {
            r.refuse(where,
                     "[" + std::to_string(*a) + ", " + std::to_string(*b) + "] is not a pair a < b",
                     allowed);
            continue;
        }
        // Duplicates are found in the matrix being built, so no separate record of seen pairs is
        // needed.
        if (p.permissive(static_cast<int>(*a), static_cast<int>(*b))) {
            r.refuse(where,
                     "pair " + std::to_string(*a) + "-" + std::to_string(*b) + " is listed twice",
                     allowed);
            continue;
        }
        p.set(static_cast<int>(*a), static_cast<int>(*b), true);
    }
    return p;
}

LackOfSignal ReadLackOfSignal(Reader& r, const Json* root) {
    const std::string p = "lackOfSignal";
    const Json* o = r.object(root, "", p, {"enabled", "darkChannelMaps"});
    LackOfSignal los;
    los.enable = r.channels(o, p, "enabled", 32);
    if (const Json* maps = r.list(o, p, "darkChannelMaps", 4, "channel lists")) {
        for (std::size_t m = 0; m < 4; ++m)
            los.darkMap[m] = r.channelsAt(&(*maps)[m], Reader::item(p + ".darkChannelMaps", m), 32);
    }
    return los;
}

MultipleInput ReadMultipleInput(Reader& r, const Json* root, int channels) {
    const std::string p = "multipleInput";
    const Json* o = r.object(root, "", p, {"greenYellow", "yellowRed", "greenRed"});
    // A braced list evaluates left to right, so the three sets are read, and refused, in struct
    // field order.
    return {r.channels(o, p, "greenYellow", channels), r.channels(o, p, "yellowRed", channels),
            r.channels(o, p, "greenRed", channels)};
}

Clearance ReadClearance(Reader& r, const Json* root, int channels) {
    const std::string p = "clearance";
    const Json* o = r.object(root, "", p, {"minimumYellow", "minimumYellowPlusRed"});
    return {r.channels(o, p, "minimumYellow", channels),
            r.channels(o, p, "minimumYellowPlusRed", channels)};
}

FieldCheck ReadFieldCheck(Reader& r, const Json* root) {
    const std::string p = "fieldCheck";
    const Json* o = r.object(root, "", p, {"red", "yellow", "green"});
    return {r.channels(o, p, "red", 32), r.channels(o, p, "yellow", 32),
            r.channels(o, p, "green", 32)};
}

VirtualChannels ReadVirtual(Reader& r, const Json* root) {
    VirtualChannels vc;
    const Json* list = r.list(root, "", "virtualChannels", 4, "objects for channels 29 to 32");
    if (list == nullptr) return vc;
    for (std::size_t v = 0; v < 4; ++v) {
        const std::string p = Reader::item("virtualChannels", v);
        const Json* o = r.object(&(*list)[v], p, {"channel", "red", "yellow", "green"});
        if (o == nullptr) continue;
        const int expected = 29 + static_cast<int>(v);
        // The channel must equal 29 plus the position. The value is only checked, since the
        // position already fixes the channel.
        r.number(o, p, "channel", expected, expected, expected);
        for (std::size_t c = 0; c < 3; ++c) {
            const std::string_view key = kInputNames[c];
            const std::string where = Reader::child(p, key);
            const std::string allowed = "null or an object with the fields channel, colour";
            const Json* s = r.member(*o, p, key, allowed);
            // A missing input, which member() has already refused, or a null input leaves the
            // source unassigned.
            if (s == nullptr || s->is_null()) continue;
            const Json* source = r.object(s, where, {"channel", "colour"});
            if (source == nullptr) continue;
            VirtualSource& out = vc.source[v][c];
            out.channel = static_cast<std::uint8_t>(
                r.number(source, where, "channel", 1, VirtualSource::kMaxSourceChannel, 1));
            out.colour = static_cast<std::uint8_t>(
                r.choice(source, where, "colour",
                         {kColourNames[0], kColourNames[1], kColourNames[2], kColourNames[3]}));
        }
    }
    return vc;
}

std::uint8_t ChannelOrNone(Reader& r, const Json* o, const std::string& path,
                           std::string_view key) {
    const std::string allowed = "null or a channel number from 1 to 32";
    if (o == nullptr) return 0;
    const Json* j = r.member(*o, path, key, allowed);
    if (j == nullptr || j->is_null()) return 0;
    return static_cast<std::uint8_t>(
        r.wholeNumber(*j, Reader::child(path, key), 1, 32, allowed).value_or(0));
}

FyaAssignments ReadFya(Reader& r, const Json* root, Family family) {
    FyaAssignments fya;
    fya.pairCount = FyaPairCount(family);
    // The list must have exactly 6 (Vtr) or 8 (Vtr2) entries.
    const auto count = static_cast<std::size_t>(fya.pairCount);
    const Json* list = r.list(root, "", "flashingYellowArrows", count,
                              "objects for pairs 1 to " + std::to_string(count));
    if (list == nullptr) return fya;
    for (std::size_t k = 0; k < count; ++k) {
        const std::string p = Reader::item("flashingYellowArrows", k);
        // A refused entry gives nullptr here. The getters below then return their fallbacks
        // without further refusals.
        const Json* o =
            r.object(&(*list)[k], p,
                     {"pair", "enabled", "olpChannel", "protectedChannel", "opposingThroughChannel",
                      "flashRateDetect", "redYellowInputEnable", "yellowTrapDetect"});
        const int expected = static_cast<int>(k) + 1;
        // The pair number must equal the position plus one, and it is only checked.
        r.number(o, p, "pair", expected, expected, expected);
        FyaPair& pair = fya.pairs[k];
        pair.enabled = r.flag(o, p, "enabled");
        // The fallback of 1 matches FyaPair's own default.
        pair.olpChannel = static_cast<std::uint8_t>(r.number(o, p, "olpChannel", 1, 32, 1));
        pair.protectedChannel = ChannelOrNone(r, o, p, "protectedChannel");
        pair.opposingChannel = ChannelOrNone(r, o, p, "opposingThroughChannel");
        pair.flashRateDetect = r.flag(o, p, "flashRateDetect");
        pair.redYellowEnable = r.flag(o, p, "redYellowInputEnable");
        pair.yellowTrapDetect = r.flag(o, p, "yellowTrapDetect");
    }
    return fya;
}

VtrKey ReadVtr(Reader& r, const Json* root) {
    VtrKey k;
    const std::string p = "unitData";
    const Json* u = r.object(
        root, "", p,
        {"minimumFlashSeconds", "supply12VMonitor", "amu", "monitorId", "userId", "ethernet"});
    k.unitData.minFlash = static_cast<std::uint8_t>(r.number(u, p, "minimumFlashSeconds", 0, 255));
    k.unitData.supply12V = r.flag(u, p, "supply12VMonitor");
    // The list must hold exactly four numbers; otherwise every AMU byte stays 0.
    if (const Json* amu = r.list(u, p, "amu", 4, "whole numbers from 0 to 255")) {
        for (std::size_t i = 0; i < 4; ++i)
            k.unitData.amu[i] = static_cast<std::uint8_t>(
                r.wholeNumber((*amu)[i], Reader::item(p + ".amu", i), 0, 255).value_or(0));
    }
    k.unitData.monitorId = r.text(u, p, "monitorId", kTextFieldSize);
    k.unitData.userId = r.text(u, p, "userId", kTextFieldSize);
    k.unitData.ethernet = ReadEthernet(r, u, p);

    k.permissives = ReadPermissives(r, root, Family::Vtr);
    k.lackOfSignal = ReadLackOfSignal(r, root);
    k.multipleInput = ReadMultipleInput(r, root, 32);
    k.clearance = ReadClearance(r, root, 32);

    const std::string cp = "currentSense";
    const Json* cs = r.object(root, "", cp, {"enabled", "fullScaleMilliamps", "thresholdPercent"});
    constexpr int n = VtrCurrentSense::kChannels;
    k.currentSense.enable = r.channels(cs, cp, "enabled", n);
    if (const Json* scale = r.list(cs, cp, "fullScaleMilliamps", n, "of 250, 330, 500, 1000")) {
        static constexpr int kScaleMa[4] = {250, 330, 500, 1000};
        for (std::size_t i = 0; i < n; ++i) {
            const std::string where = Reader::item(cp + ".fullScaleMilliamps", i);
            const Json& j = (*scale)[i];
            // A non-integer such as 250.0 is refused as the wrong type. An integer missing from
            // the table is refused as not a full scale.
            const auto* it =
                j.is_number_integer()
                    ? std::find(std::begin(kScaleMa), std::end(kScaleMa), j.get<long long>())
                    : std::end(kScaleMa);
            if (it == std::end(kScaleMa))
                r.refuse(where,
                         j.is_number_integer() ? j.dump() + " is not a full scale"
                                               : "wrong type, " + JsonTypeName(j),
                         "one of 250, 330, 500, 1000");
            else
                k.currentSense.fullScale[i] = static_cast<std::uint8_t>(it - std::begin(kScaleMa));
        }
    }
    // Import takes only 0 to 95, the same range the export clamps to.
    if (const Json* t = r.list(cs, cp, "thresholdPercent", n, "whole numbers from 0 to 95")) {
        for (std::size_t i = 0; i < n; ++i)
            k.currentSense.thresholdPercent[i] = static_cast<std::uint8_t>(
                r.wholeNumber((*t)[i], Reader::item(cp + ".thresholdPercent", i), 0,
                              VtrCurrentSense::kMaxThreshold)
                    .value_or(0));
    }
    k.fieldCheck = ReadFieldCheck(r, root);
    // Yellow disable covers 28 channels for Vtr, against 32 for Vtr2 and 18 for Rpn.
    k.yellowDisable.channels = root ? r.channels(root, "", "yellowDisable", 28) : 0;
    k.virtualChannels = ReadVirtual(r, root);
    k.fya = ReadFya(r, root, Family::Vtr);
    return k;
}

Vtr2Key ReadVtr2(Reader& r, const Json* root) {
    Vtr2Key k;
    const std::string p = "unitData";
    const Json* u =
        r.object(root, "", p,
                 {"minimumFlashSeconds", "supply12VMonitor", "supply48VMonitor", "hdfu2Monitor",
                  "switchPackChannels", "monitorId", "userId", "ethernet"});
    k.unitData.minFlash = static_cast<std::uint8_t>(r.number(u, p, "minimumFlashSeconds", 0, 255));
    k.unitData.supply12V = r.flag(u, p, "supply12VMonitor");
    k.unitData.supply48V = r.flag(u, p, "supply48VMonitor");
    k.unitData.hdfu2 = r.flag(u, p, "hdfu2Monitor");
    k.unitData.channelEnable = r.channels(u, p, "switchPackChannels", 32);
    k.unitData.monitorId = r.text(u, p, "monitorId", kTextFieldSize);
    k.unitData.userId = r.text(u, p, "userId", kTextFieldSize);
    k.unitData.ethernet = ReadEthernet(r, u, p);

    k.permissives = ReadPermissives(r, root, Family::Vtr2);
    k.lackOfSignal = ReadLackOfSignal(r, root);
    k.multipleInput = ReadMultipleInput(r, root, 32);
    k.clearance = ReadClearance(r, root, 32);

    const std::string cp = "currentSense";
    const Json* cs = r.object(root, "", cp, {"red", "yellow", "green"});
    // This text follows from the code ranges: codes 121 to 255 decode to 121 * 16 - 1800 = 136 up
    // to 255 * 16 - 1800 = 2280.
    const std::string allowedMa = "0 to 120, or 136 to 2280 in steps of 16 (milliamps)";
    for (std::size_t c = 0; c < 3; ++c) {
        const std::string colourPath = Reader::child(cp, kInputNames[c]);
        const Json* o = r.object(cs, cp, kInputNames[c], {"enabled", "noLoadThresholdMilliamps"});
        k.currentSense.enable[c] = r.channels(o, colourPath, "enabled", 32);
        const Json* t =
            r.list(o, colourPath, "noLoadThresholdMilliamps", 32, "thresholds: " + allowedMa);
        if (t == nullptr) continue;
        for (std::size_t i = 0; i < 32; ++i) {
            const std::string where = Reader::item(colourPath + ".noLoadThresholdMilliamps", i);
            const auto v = r.wholeNumber((*t)[i], where, 0, 2280, allowedMa);
            if (!v) continue;
            const auto ma = static_cast<unsigned>(*v);
            // Only values that survive encoding and decoding unchanged are accepted. 130 encodes
            // to code 120 and decodes to 120, so it is refused; 152 encodes to 122 and comes back
            // as 152.
            if (DecodeNoLoadThreshold(EncodeNoLoadThreshold(ma)) != ma) {
                r.refuse(where, std::to_string(ma) + " is not a threshold the key can hold",
                         allowedMa);
                continue;
            }
            k.currentSense.thresholdMa[c][i] = static_cast<std::uint16_t>(ma);
        }
    }
    k.fieldCheck = ReadFieldCheck(r, root);
    k.yellowDisable.channels = root ? r.channels(root, "", "yellowDisable", 32) : 0;
    k.virtualChannels = ReadVirtual(r, root);
    k.fya = ReadFya(r, root, Family::Vtr2);
    const Json* sf = r.object(root, "", "specialFunctions", {"value"});
    k.specialFunctions.value =
        static_cast<std::uint8_t>(r.number(sf, "specialFunctions", "value", 0, 255));
    return k;
}

CommPort ReadComm(Reader& r, const Json* unit, const std::string& path, std::string_view key) {
    const std::string p = Reader::child(path, key);
    const Json* o = r.object(unit, path, key, {"baud", "parity", "dtr"});
    CommPort port;
    if (o != nullptr) {
        const std::string allowed = "one of 9600, 4800, 2400, 1200";
        // A refused baud leaves baudCode at the CommPort default.
        if (const Json* baud = r.member(*o, p, "baud", allowed)) {
            const auto* it =
                baud->is_number_integer()
                    ? std::find(std::begin(kBauds), std::end(kBauds), baud->get<long long>())
                    : std::end(kBauds);
            if (it == std::end(kBauds))
                r.refuse(Reader::child(p, "baud"),
                         baud->is_number_integer() ? baud->dump() + " is not a baud rate"
                                                   : "wrong type, " + JsonTypeName(*baud),
                         allowed);
            else
                port.baudCode = static_cast<std::uint8_t>(it - std::begin(kBauds));
        }
    }
    // If the comm object is missing, choice and flag return 0 and false without further refusals.
    port.parity = static_cast<Parity>(
        r.choice(o, p, "parity", {kParityNames[0], kParityNames[1], kParityNames[2]}));
    port.dtr = r.flag(o, p, "dtr");
    return port;
}

RpnKey ReadRpn(Reader& r, const Json* root) {
    RpnKey k;
    const std::string p = "unitData";
    const Json* u = r.object(root, "", p,
                             {"minimumFlashSeconds", "options", "comm1", "comm2", "monitorIdNumber",
                              "monitorName", "flashingYellowArrows", "ethernet"});
    k.unitData.minFlash = static_cast<std::uint8_t>(r.number(u, p, "minimumFlashSeconds", 0, 255));
    const std::string op = p + ".options";
    const Json* options =
        r.object(u, p, "options",
                 {kRpnOptionNames[0], kRpnOptionNames[1], kRpnOptionNames[2], kRpnOptionNames[3],
                  kRpnOptionNames[4], kRpnOptionNames[5], kRpnOptionNames[6], kRpnOptionNames[7],
                  kRpnOptionNames[8], kRpnOptionNames[9], kRpnOptionNames[10]});
    // Each true flag ORs in bit i, the bit whose name is kRpnOptionNames[i].
    for (std::size_t i = 0; i < kRpnOptionNames.size(); ++i)
        if (r.flag(options, op, kRpnOptionNames[i]))
            k.unitData.options = static_cast<std::uint16_t>(k.unitData.options | (1u << i));
    k.unitData.comm1 = ReadComm(r, u, p, "comm1");
    k.unitData.comm2 = ReadComm(r, u, p, "comm2");
    k.unitData.monitorIdNumber =
        static_cast<std::uint32_t>(r.number(u, p, "monitorIdNumber", 0, kLargestIdNumber));
    k.unitData.monitorName = r.text(u, p, "monitorName", kTextFieldSize);
    const std::string fp = p + ".flashingYellowArrows";
    const Json* fya =
        r.object(u, p, "flashingYellowArrows", {"mode", "pairs", "flashRateFaultDisabled"});
    k.unitData.fya.mode = static_cast<RpnFyaMode>(
        r.choice(fya, fp, "mode", {kRpnFyaModes[0], kRpnFyaModes[1], kRpnFyaModes[2]}));
    // The pairs are read as a set of numbers 1 to 4 and narrowed to a byte, which the export reads
    // back bit by bit.
    k.unitData.fya.pairs = static_cast<std::uint8_t>(r.channels(fya, fp, "pairs", 4, "pair"));
    k.unitData.fya.flashRateFaultDisabled = r.flag(fya, fp, "flashRateFaultDisabled");
    k.unitData.ethernet = ReadEthernet(r, u, p);

    k.permissives = ReadPermissives(r, root, Family::Rpn);
    k.redFail.channels = root ? r.channels(root, "", "redFail", kRedFailChannels) : 0;
    k.multipleInput = ReadMultipleInput(r, root, 18);
    k.clearance = ReadClearance(r, root, 18);
    k.yellowDisable.channels = root ? r.channels(root, "", "yellowDisable", 18) : 0;
    return k;
}

// ---------------------------------------------------------------------------------------
// Parsing: nlohmann's SAX parser keeps its own state on the heap, so the text's depth never
// becomes the stack's. This handler builds the document itself, refusing on the way what the
// library would let through: duplicate fields (it keeps the last), depth beyond the bound,
// and numbers no double holds.

class BoundedBuilder {
  public:
    // The parser calls these methods for each event. Returning false stops the parse, and the
    // builder fills `root` as the events arrive.
    explicit BoundedBuilder(Json& root) : root_(root) {}

    std::string error;

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool v) { return add(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return add(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return add(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return add(Json(v)); }
    bool string(Json::string_t& v) { return add(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return fail("(file)", "binary data", "a JSON text"); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(Json::string_t& k) {
        Frame& f = frames_.back();
        // The key is stored before failing so that path() names the repeated field. For example,
        // {"a": 1, "a": 2} is refused as "a: listed twice".
        if (!f.keys.insert(k).second) {
            f.key = std::move(k);
            return fail(path(), "listed twice", "each field once");
        }
        f.key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) {
        // The library's parse error 406 is a number too large to hold, and it gets the program's
        // own refusal. Every other syntax error is left to NotJsonText.
        if (e.id == 406) {
            return fail("(file)",
                        "the number " + ShownName(token) + " at byte " + std::to_string(position) +
                            " is too large",
                        "whole numbers within the ranges of the key's fields");
        }
        // The position and the library's message are kept so that ParseBounded can report line and
        // column.
        notJsonAt = position;
        notJsonReason = e.what();
        return false;
    }

    // Where the text stopped being JSON (a byte count from 1, as the library gives it) and
    // the library's own account of why, which NotJsonText puts in the program's words.
    std::optional<std::size_t> notJsonAt;
    std::string notJsonReason;

  private:
    struct Frame {
        Json* value;
        std::unordered_set<std::string> keys;  // objects: the fields seen so far
        std::string key;                       // objects: the field being read
    };

    bool fail(const std::string& where, const std::string& what, const std::string& allowed) {
        // Only the first refusal is kept, because returning false ends the parse.
        if (error.empty()) error = where + ": " + what + "; allowed: " + allowed;
        return false;
    }

    // Where the next value goes, as the refusals name fields ("a.b[2]").
    std::string path() const {
        std::string out;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            if (f.value->is_object()) {
                if (!out.empty()) out += '.';
                out += ShownName(f.key);
            } else {
                // An outer list already holds the entry being read; the innermost gets it next.
                const std::size_t size = f.value->size();
                // An outer list already holds the entry now being read, at size - 1, while the
                // innermost list will place the next value at size. For example, [0, [x, y, NEW]]
                // gives "[1][2]".
                out += "[" + std::to_string(i + 1 < frames_.size() ? size - 1 : size) + "]";
            }
        }
        return out.empty() ? "(top level)" : out;
    }

    // Puts a value in the open list or object (or at the top) and returns where it is.
    Json* place(Json&& value) {
        // With no container open, the value is the whole document.
        if (frames_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *frames_.back().value;
        if (parent.is_array()) {
            auto& array = parent.get_ref<Json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        // Straight into the ordered object's list: its own insert looks for the key first,
        // which makes a large object quadratic. Duplicates were refused in key().
        auto& fields = static_cast<Json::object_t::Container&>(parent.get_ref<Json::object_t&>());
        // The key comes from the frame, where key() stored it just before this value's event.
        fields.emplace_back(frames_.back().key, std::move(value));
        return &fields.back().second;
    }

    bool add(Json&& value) {
        place(std::move(value));
        return true;
    }

    bool open(Json&& container) {
        // frames_ counts the open lists and objects, so a container that would go beyond
        // kKeyJsonMaxDepth levels is refused before it is placed.
        if (frames_.size() >= static_cast<std::size_t>(kKeyJsonMaxDepth)) {
            return fail(path(),
                        "lists and objects nested deeper than " + std::to_string(kKeyJsonMaxDepth) +
                            " levels",
                        "at most " + std::to_string(kKeyJsonMaxDepth) + " levels");
        }
        // The frame keeps a pointer into its parent. That pointer stays valid because values are
        // added only to the innermost open container, and outer containers do not grow while an
        // inner one is open.
        frames_.push_back({place(std::move(container)), {}, {}});
        return true;
    }

    bool close() {
        frames_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Frame> frames_;
};

// The refusal of a text that is not JSON, in the program's words: where it stopped being
// JSON, by line and column, and why, as far as the parser's account of it tells.
std::string NotJsonText(std::string_view text, std::size_t position, std::string_view reason) {
    struct Cause {
        std::string_view found;  // in the parser's account
        std::string_view said;
    };
    // The first cause whose text is found wins, so the list order decides between overlapping
    // phrases.
    static constexpr Cause kCauses[] = {
        // Before "expected end of input", which it holds.
        {"unexpected end of input", "the text ends inside the JSON document"},
        {"expected end of input", "more follows the JSON document"},
        {"UTF-8", "a byte that is not UTF-8 text"},
        {"control character", "a control character inside a quoted text"},
        {"escape", "a backslash not followed by a JSON escape"},
    };
    std::string why = "a character JSON does not allow there";
    for (const Cause& c : kCauses) {
        if (reason.find(c.found) != std::string_view::npos) {
            why = c.said;
            break;
        }
    }
    // A text of only white space gets its own message, since a line and column would say nothing
    // there.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return "(file): not JSON: the text is empty";
    // The parser counts the byte it stopped at from 1.
    const std::size_t at = std::min(position > 0 ? position - 1 : 0, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "(file): not JSON: line " + std::to_string(line) + ", column " +
           std::to_string(at - lineStart + 1) + ": " + why;
}

// The name of the encoding of a JSON text saved as UTF-16 or UTF-32 (as some editors do),
// told by its byte order mark or by where its first characters, all ASCII in JSON, have their
// zero bytes; "" for anything else.
std::string WideEncoding(std::string_view text) {
    // Past the end the lambda gives -1, which matches no byte, so a short text cannot look wide.
    auto at = [&](std::size_t i) {
        return i < text.size() ? static_cast<int>(static_cast<unsigned char>(text[i])) : -1;
    };
    auto starts = [&](std::initializer_list<int> bytes) {
        std::size_t i = 0;
        for (const int b : bytes)
            if (at(i++) != b) return false;
        return true;
    };
    // UTF-32 is tested first because its little-endian byte order mark begins with the UTF-16
    // little-endian one. The second test catches an ASCII character followed by three zero bytes.
    if (starts({0xFF, 0xFE, 0, 0}) || (at(0) > 0 && starts({at(0), 0, 0, 0})))
        return "UTF-32 (little-endian)";
    if (starts({0, 0, 0xFE, 0xFF}) || (at(3) > 0 && starts({0, 0, 0, at(3)})))
        return "UTF-32 (big-endian)";
    // Without a byte order mark, a non-zero byte followed by a zero byte marks UTF-16
    // little-endian; for example, "{" is 7B 00.
    if (starts({0xFF, 0xFE}) || (at(0) > 0 && at(1) == 0)) return "UTF-16 (little-endian)";
    if (starts({0xFE, 0xFF}) || (at(0) == 0 && at(1) > 0)) return "UTF-16 (big-endian)";
    return {};
}

// Parses one JSON document that makes up the whole text (white space around it). Returns ""
// or the one line that says why the text is refused.
std::string ParseBounded(std::string_view text, Json& root) {
    // The encoding is checked first, since a UTF-16 text would otherwise be refused for a NUL or a
    // stray byte instead of by its encoding.
    if (const std::string wide = WideEncoding(text); !wide.empty()) {
        return "(file): the text is in " + wide +
               "; allowed: UTF-8 (save the file as UTF-8 and try again)";
    }
    // The library takes a NUL byte for the end of the text, so one would hide what follows.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        // This position counts from 0.
        return "(file): byte " + std::to_string(nul) +
               " is a NUL character; allowed: one JSON document, then nothing but white space";
    }
    BoundedBuilder builder(root);
    try {
        // Strict mode makes anything after the document other than white space an error.
        const bool ok = Json::sax_parse(text.begin(), text.end(), &builder,
                                        nlohmann::detail::input_format_t::json, /*strict=*/true);
        // A recorded position marks a syntax error. Otherwise the stop came from one of the
        // builder's own refusals.
        if (!ok && builder.notJsonAt)
            return NotJsonText(text, *builder.notJsonAt, builder.notJsonReason);
        if (!ok) return builder.error.empty() ? "(file): not JSON" : builder.error;
    } catch (const nlohmann::json::parse_error& e) {
        return NotJsonText(text, e.byte, e.what());
    } catch (const nlohmann::json::exception& e) {
        return NotJsonText(text, 0, e.what());
    } catch (const std::exception& e) {
        return "(file): cannot be read: " + ParserMessage(e.what());
    }
    return {};
}

// Lists of numbers (and lists of pairs) stay on one line, so a channel set or a column of
// thresholds reads as one line; objects are indented by two blanks per level.
bool Inline(const Json& j) {
    // Scalars are inline and objects never are. Lists are inline when every entry is a scalar or a
    // list of scalars: [[1, 2], [3, 4]] stays on one line, while [{"a": 1}] does not.
    if (!j.is_array()) return !j.is_object();
    return std::all_of(j.begin(), j.end(), [](const Json& e) {
        return !e.is_object() &&
               (!e.is_array() ||
                std::all_of(e.begin(), e.end(), [](const Json& x) { return !x.is_structured(); }));
    });
}

void Write(const Json& j, int indent, std::string& out) {
    if (Inline(j)) {
        if (!j.is_array()) {
            // The library's dump quotes and escapes strings.
            out += j.dump();
            return;
        }
        out += '[';
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (i) out += ", ";
            Write(j[i], indent, out);
        }
        out += ']';
        return;
    }
    const bool object = j.is_object();
    out += object ? "{\n" : "[\n";
    std::size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        out.append(static_cast<std::size_t>(indent + 2), ' ');
        // The key goes through Json so that it is quoted and escaped like any text.
        if (object) out += Json(it.key()).dump() + ": ";
        Write(it.value(), indent + 2, out);
        // A comma goes after every entry but the last.
        out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out.append(static_cast<std::size_t>(indent), ' ');
    out += object ? '}' : ']';
}

}  // namespace

std::string KeyModelToJson(const KeyModel& model) {
    // The identification fields depend on the family: Vtr2 adds appAreaLength and manufacturerId,
    // and Rpn adds modelCode and variantCode.
    Json id{{"formatVersion", model.identification.formatVersion}};
    if (model.family == Family::Vtr2) {
        id["appAreaLength"] = model.identification.appAreaLength;
        id["manufacturerId"] = model.identification.manufacturerId;
    }
    if (model.family == Family::Rpn) {
        id["modelCode"] = model.identification.modelCode;
        id["variantCode"] = model.identification.variantCode;
    }
    id["checkValue"] = model.checkValue.word();

    Json root{{"schema", kKeyJsonSchema},
              {"schemaVersion", kKeyJsonSchemaVersion},
              {"family", FamilyName(model.family)},
              {"identification", id}};
    Json categories;
    if (const auto* k = std::get_if<VtrKey>(&model.categories)) categories = VtrJson(*k);
    if (const auto* k = std::get_if<Vtr2Key>(&model.categories)) categories = Vtr2Json(*k);
    if (const auto* k = std::get_if<RpnKey>(&model.categories)) categories = RpnJson(*k);
    // ordered_json keeps insertion order, so the categories follow the header fields in the order
    // their builder gave.
    for (auto it = categories.begin(); it != categories.end(); ++it) root[it.key()] = it.value();
    Json other = Json::array();
    for (const auto& [offset, value] : model.otherBytes)
        other.push_back(Json::array({offset, value}));
    root["otherBytes"] = other;
    std::string out;
    Write(root, 0, out);
    return out + "\n";
}

KeyJsonRead KeyModelFromJson(std::string_view text, Family family) {
    KeyJsonRead result;
    Json root;
    // A text that does not parse gets exactly one line and no field checks.
    if (std::string error = ParseBounded(text, root); !error.empty()) {
        result.errors.push_back(std::move(error));
        return result;
    }
    if (family == Family::None) {
        result.errors.emplace_back("(target): no family to read the key for");
        return result;
    }
    // The family must be the target's: a key of another layout would be read wrongly. A key
    // of another family fails nearly every field of this one, so that is all there is to say.
    const std::string familyName(FamilyName(family));
    const std::string familyAllowed = "\"" + familyName + "\", the family of the target";
    // A family field that names another known family ends reading with that single message. An
    // unknown name or a wrong type falls through to the check among the other problems.
    if (const auto f = root.is_object() ? root.find("family") : root.end();
        f != root.end() && f->is_string() && f->get<std::string>() != familyName &&
        FamilyOfName(f->get<std::string>()) != Family::None) {
        result.errors.push_back("family: " + Quoted(f->get<std::string>()) +
                                " is not the target's family; allowed: " + familyAllowed);
        return result;
    }
    Reader r;
    Names keys;
    // Family::None has already returned, so the default branch is Rpn.
    switch (family) {
        case Family::Vtr:
            keys = {"schema",          "schemaVersion",        "family",       "identification",
                    "unitData",        "permissives",          "lackOfSignal", "multipleInput",
                    "clearance",       "currentSense",         "fieldCheck",   "yellowDisable",
                    "virtualChannels", "flashingYellowArrows", "otherBytes"};
            break;
        case Family::Vtr2:
            keys = {"schema",          "schemaVersion",        "family",           "identification",
                    "unitData",        "permissives",          "lackOfSignal",     "multipleInput",
                    "clearance",       "currentSense",         "fieldCheck",       "yellowDisable",
                    "virtualChannels", "flashingYellowArrows", "specialFunctions", "otherBytes"};
            break;
        default:
            keys = {"schema",    "schemaVersion", "family",    "identification",
                    "unitData",  "permissives",   "redFail",   "multipleInput",
                    "clearance", "yellowDisable", "otherBytes"};
            break;
    }
    const Json* top = r.object(&root, "", keys);
    // If the top level is not an object, only that refusal is returned.
    if (top == nullptr) {
        result.errors = r.takeErrors();
        return result;
    }
    // With a single name allowed, this refuses any schema other than kKeyJsonSchema.
    r.choice(top, "", "schema", {kKeyJsonSchema});
    // The version must equal kKeyJsonSchemaVersion exactly.
    r.number(top, "", "schemaVersion", kKeyJsonSchemaVersion, kKeyJsonSchemaVersion);
    // Any other text in the family field is refused among the other problems.
    if (const Json* f = r.member(*top, "", "family", familyAllowed)) {
        if (!f->is_string())
            r.refuse("family", "wrong type, " + JsonTypeName(*f), familyAllowed);
        else if (f->get<std::string>() != familyName)
            r.refuse("family", Quoted(f->get<std::string>()) + " is not the target's family",
                     familyAllowed);
    }

    KeyModel model;
    model.family = family;
    const std::string ip = "identification";
    Names idKeys;
    if (family == Family::Vtr2)
        idKeys = {"formatVersion", "appAreaLength", "manufacturerId", "checkValue"};
    else if (family == Family::Rpn)
        idKeys = {"formatVersion", "modelCode", "variantCode", "checkValue"};
    else
        idKeys = {"formatVersion", "checkValue"};
    const Json* id = r.object(top, "", ip, idKeys);
    KeyIdentification& ident = model.identification;
    ident.formatVersion = static_cast<std::uint8_t>(r.number(id, ip, "formatVersion", 0, 255));
    // As export says of such a key: it is read, and written, in the target's layout.
    if (const Family stored = FamilyOfFormatVersion(ident.formatVersion);
        stored != Family::None && stored != family) {
        result.warnings.push_back("identification.formatVersion " +
                                  std::to_string(ident.formatVersion) + " is of the " +
                                  std::string(FamilyName(stored)) + " family; written as a " +
                                  std::string(FamilyName(family)) + " key");
    }
    if (family == Family::Vtr2) {
        ident.appAreaLength = static_cast<std::uint8_t>(r.number(id, ip, "appAreaLength", 0, 255));
        ident.manufacturerId =
            static_cast<std::uint16_t>(r.number(id, ip, "manufacturerId", 0, 65535));
    }
    if (family == Family::Rpn) {
        ident.modelCode = static_cast<std::uint8_t>(r.number(id, ip, "modelCode", 0, 255));
        ident.variantCode = static_cast<std::uint8_t>(r.number(id, ip, "variantCode", 0, 255));
    }
    // The stored check value is shown for information; the image gets a fresh one.
    r.number(id, ip, "checkValue", 0, 65535);

    switch (family) {
        case Family::Vtr:
            model.categories = ReadVtr(r, top);
            break;
        case Family::Vtr2:
            model.categories = ReadVtr2(r, top);
            break;
        default:
            model.categories = ReadRpn(r, top);
            break;
    }

    std::string allowedOther =
        "a list of pairs [offset, value] with value 1 to 255 at offsets "
        "outside every category and identification field, each once";
    if (const Json* other = r.member(*top, "", "otherBytes", allowedOther)) {
        if (!other->is_array()) {
            r.refuse("otherBytes", "wrong type, " + JsonTypeName(*other), allowedOther);
        } else {
            // Offsets are bounded by kKeySize - 1 before they index seen.
            std::array<bool, kKeySize> seen{};
            for (std::size_t i = 0; i < other->size(); ++i) {
                const Json& pair = (*other)[i];
                const std::string where = Reader::item("otherBytes", i);
                if (!pair.is_array() || pair.size() != 2) {
                    r.refuse(where, "wrong type, " + JsonTypeName(pair), allowedOther);
                    continue;
                }
                const auto offset =
                    r.wholeNumber(pair[0], Reader::item(where, 0), 0, kKeySize - 1, allowedOther);
                const auto value =
                    r.wholeNumber(pair[1], Reader::item(where, 1), 1, 255, allowedOther);
                if (!offset || !value) continue;
                const auto at = static_cast<std::size_t>(*offset);
                // Offsets that belong to a category or identification field are refused, so
                // otherBytes cannot override them.
                if (!IsOtherByte(family, at)) {
                    r.refuse(Reader::item(where, 0),
                             "offset " + std::to_string(at) +
                                 " belongs to a category or identification field",
                             allowedOther);
                    continue;
                }
                if (seen[at]) {
                    r.refuse(Reader::item(where, 0),
                             "offset " + std::to_string(at) + " is listed twice", allowedOther);
                    continue;
                }
                seen[at] = true;
                model.otherBytes.emplace_back(at, static_cast<std::uint8_t>(*value));
            }
            // Pairs compare offset first, so the list is ordered by offset whatever order the file
            // gave.
            std::sort(model.otherBytes.begin(), model.otherBytes.end());
        }
    }

    // Any refusal means no model is returned.
    if (!r.errors.empty()) {
        result.errors = r.takeErrors();
        return result;
    }
    // The check value is cleared before encoding and then taken from the encoded image's CRC
    // bytes, so the model carries its own image's value and not the file's.
    model.checkValue = {};
    const KeyImage image = EncodeKeyModel(model);
    model.checkValue = {image[kOffsetCrcLow], image[kOffsetCrcHigh]};
    result.model = std::move(model);
    return result;
}

}  // namespace corvane
