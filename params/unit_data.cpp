// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/unit_data.h"

#include <algorithm>
#include <string_view>

namespace corvane {

namespace {

std::string ReadText(const KeyImage& image, std::size_t first) {
    std::string text;
    for (std::size_t i = 0; i < kTextFieldSize && image[first + i] != 0; ++i)
        text.push_back(static_cast<char>(image[first + i]));
    return text;
}

void WriteText(KeyImage& image, std::size_t first, const std::string& text) {
    const std::size_t n = std::min(text.size(), kTextFieldSize);
    for (std::size_t i = 0; i < kTextFieldSize; ++i)
        image[first + i] = i < n ? static_cast<std::uint8_t>(text[i]) : 0;
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Addresses: first octet at the highest offset of the 4-byte field.
std::array<std::uint8_t, 4> ReadAddress(const KeyImage& image, std::size_t first) {
    return {image[first + 3], image[first + 2], image[first + 1], image[first]};
}
void WriteAddress(KeyImage& image, std::size_t first, const std::array<std::uint8_t, 4>& a) {
    for (std::size_t i = 0; i < 4; ++i) image[first + 3 - i] = a[i];
}

EthernetParams ReadEthernet(const KeyImage& image, std::size_t flags) {
    EthernetParams e;
    const std::uint8_t f = image[flags];
    e.dhcpClient = (f & 0x01) != 0;
    e.dhcpServer = (f & 0x02) != 0;
    e.loadFromKey = (f & 0x80) != 0;
    e.ip = ReadAddress(image, flags + 1);
    e.subnet = ReadAddress(image, flags + 5);
    e.gateway = ReadAddress(image, flags + 9);
    for (std::size_t i = 0; i < kHostNameSize; ++i) {
        const std::uint8_t b = image[flags + 13 + i];
        if (b == 0 || b == ' ') break;
        e.hostName.push_back(UpperAscii(static_cast<char>(b)));
    }
    return e;
}

void WriteEthernet(KeyImage& image, std::size_t flags, const EthernetParams& e) {
    image[flags] = static_cast<std::uint8_t>((e.dhcpClient ? 0x01 : 0) | (e.dhcpServer ? 0x02 : 0) |
                                             (e.loadFromKey ? 0x80 : 0));
    WriteAddress(image, flags + 1, e.ip);
    WriteAddress(image, flags + 5, e.subnet);
    WriteAddress(image, flags + 9, e.gateway);
    bool ended = false;
    for (std::size_t i = 0; i < kHostNameSize; ++i) {
        if (i >= e.hostName.size() || e.hostName[i] == ' ') ended = true;
        image[flags + 13 + i] = ended ? 0 : static_cast<std::uint8_t>(e.hostName[i]);
    }
}

EthernetParams DefaultEthernet(bool dhcpServer) {
    EthernetParams e;
    e.dhcpServer = dhcpServer;
    e.ip = {192, 168, 1, 100};
    e.subnet = {255, 255, 255, 0};
    return e;
}

// Key texts are one byte per character, codes 0 to 255.
std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::size_t EthernetFlagsOffset(Family family) {
    switch (family) {
        case Family::Vtr2:
            return 325;
        case Family::Rpn:
            return 123;
        default:
            return 256;
    }
}

std::string DottedAddress(const std::array<std::uint8_t, 4>& octets) {
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
           std::to_string(octets[2]) + "." + std::to_string(octets[3]);
}

std::array<std::uint8_t, kHostNameSize> HostNameField(const KeyImage& image, Family family) {
    std::array<std::uint8_t, kHostNameSize> field{};
    const std::size_t first = EthernetFlagsOffset(family) + 13;
    std::copy_n(image.begin() + first, kHostNameSize, field.begin());
    return field;
}

std::uint8_t EncodeCommPort(const CommPort& port) {
    std::uint8_t b = port.baudCode & 0x03;
    if (port.dtr) b |= 0x04;
    if (port.parity == Parity::Even) b |= 0x10;
    if (port.parity == Parity::Odd) b |= 0x18;
    return b;
}

CommPort DecodeCommPort(std::uint8_t b) {
    CommPort p;
    p.baudCode = b & 0x03;
    p.dtr = (b & 0x04) != 0;
    p.parity = (b & 0x10) == 0 ? Parity::None : ((b & 0x08) != 0 ? Parity::Odd : Parity::Even);
    return p;
}

std::uint8_t EncodeRpnFya(const RpnFya& fya) {
    std::uint8_t b = fya.pairs & 0x0F;
    if (fya.mode == RpnFyaMode::Fyac) b |= 0x80;
    if (fya.mode == RpnFyaMode::FyacH) b |= 0x90;
    if (fya.flashRateFaultDisabled) b |= 0x40;
    return b;
}

RpnFya DecodeRpnFya(std::uint8_t b) {
    RpnFya f;
    f.pairs = b & 0x0F;
    f.flashRateFaultDisabled = (b & 0x40) != 0;
    if (b & 0x80) f.mode = (b & 0x10) ? RpnFyaMode::FyacH : RpnFyaMode::Fyac;
    return f;
}

VtrUnitData DecodeVtrUnitData(const KeyImage& image) {
    VtrUnitData u;
    u.minFlash = image[158];
    u.supply12V = (image[159] & 0x01) != 0;
    for (std::size_t i = 0; i < 4; ++i) u.amu[i] = image[172 + i];
    u.monitorId = ReadText(image, 176);
    u.userId = ReadText(image, 216);
    u.ethernet = ReadEthernet(image, EthernetFlagsOffset(Family::Vtr));
    return u;
}

void EncodeVtrUnitData(const VtrUnitData& model, KeyImage& image) {
    image[158] = model.minFlash;
    image[159] = model.supply12V ? 1 : 0;
    for (std::size_t i = 0; i < 4; ++i) image[172 + i] = model.amu[i];
    WriteText(image, 176, model.monitorId);
    WriteText(image, 216, model.userId);
    WriteEthernet(image, EthernetFlagsOffset(Family::Vtr), model.ethernet);
}

Vtr2UnitData DecodeVtr2UnitData(const KeyImage& image) {
    Vtr2UnitData u;
    u.minFlash = image[227];
    const std::uint8_t options = image[228];
    u.supply12V = (options & 0x01) != 0;
    u.hdfu2 = (options & 0x02) != 0;
    u.supply48V = (options & 0x04) != 0;
    u.channelEnable = ReadChannelSet(image, 241, 4, 32);
    u.monitorId = ReadText(image, 245);
    u.userId = ReadText(image, 285);
    u.ethernet = ReadEthernet(image, EthernetFlagsOffset(Family::Vtr2));
    return u;
}

void EncodeVtr2UnitData(const Vtr2UnitData& model, KeyImage& image, int chMax) {
    image[227] = model.minFlash;
    image[228] = static_cast<std::uint8_t>((model.supply12V ? 0x01 : 0) | (model.hdfu2 ? 0x02 : 0) |
                                           (model.supply48V ? 0x04 : 0));
    WriteChannelSet(image, 241, 4, chMax == 28 ? 28 : 32, model.channelEnable);
    WriteText(image, 245, model.monitorId);
    WriteText(image, 285, model.userId);
    WriteEthernet(image, EthernetFlagsOffset(Family::Vtr2), model.ethernet);
}

RpnUnitData DecodeRpnUnitData(const KeyImage& image) {
    RpnUnitData u;
    u.minFlash = image[73];
    u.options = static_cast<std::uint16_t>(image[74] | (image[75] & 0x07) << 8);
    u.comm1 = DecodeCommPort(image[76]);
    u.comm2 = DecodeCommPort(image[77]);
    if (image[81] <= 5) {
        u.monitorIdNumber = static_cast<std::uint32_t>(image[78]) |
                            static_cast<std::uint32_t>(image[79]) << 8 |
                            static_cast<std::uint32_t>(image[80]) << 16 |
                            static_cast<std::uint32_t>(image[81]) << 24;
    }
    u.monitorName = ReadText(image, 82);
    u.fya = DecodeRpnFya(image[122]);
    u.ethernet = ReadEthernet(image, EthernetFlagsOffset(Family::Rpn));
    return u;
}

void EncodeRpnUnitData(const RpnUnitData& model, KeyImage& image) {
    image[73] = model.minFlash;
    image[74] = static_cast<std::uint8_t>(model.options & 0xFF);
    image[75] = static_cast<std::uint8_t>((model.options >> 8) & 0x07);
    image[76] = EncodeCommPort(model.comm1);
    image[77] = EncodeCommPort(model.comm2);
    for (std::size_t i = 0; i < 4; ++i)
        image[78 + i] = static_cast<std::uint8_t>(model.monitorIdNumber >> (8 * i));
    WriteText(image, 82, model.monitorName);
    image[122] = EncodeRpnFya(model.fya);
    WriteEthernet(image, EthernetFlagsOffset(Family::Rpn), model.ethernet);
}

VtrUnitData DefaultVtrUnitData() {
    VtrUnitData u;
    u.ethernet = DefaultEthernet(false);
    return u;
}

Vtr2UnitData DefaultVtr2UnitData() {
    Vtr2UnitData u;
    u.ethernet = DefaultEthernet(true);
    return u;
}

RpnUnitData DefaultRpnUnitData(int targetType, bool flashRateFaultDisabled) {
    RpnUnitData u;
    if (targetType == 20) {
        u.minFlash = 4;
        u.options = 0x0445;
    }
    u.fya.flashRateFaultDisabled = flashRateFaultDisabled;
    u.ethernet = DefaultEthernet(true);
    return u;
}

bool CheckAMUEnable(const std::array<std::uint8_t, 4>& amu) {
    static constexpr std::uint8_t kValid[][4] = {
        {6, 0, 0, 0},  {6, 6, 0, 0},  {6, 6, 6, 0},   {6, 6, 6, 6},  {6, 6, 14, 0},
        {6, 0, 14, 0}, {14, 0, 0, 0}, {14, 0, 14, 0}, {14, 0, 6, 0}, {14, 0, 6, 6},
    };
    for (const auto& row : kValid)
        if (std::equal(std::begin(row), std::end(row), amu.begin())) return true;
    return false;
}

MonitorTexts MonitorTextsOf(const KeyImage& image, int targetModel) {
    Family family = FamilyOf(targetModel);
    if (family == Family::None) family = FamilyOfFormatVersion(image[kOffsetFormatVersion]);
    switch (family) {
        case Family::Vtr: {
            const VtrUnitData u = DecodeVtrUnitData(image);
            return {Latin1ToUtf8(u.monitorId), Latin1ToUtf8(u.userId)};
        }
        case Family::Vtr2: {
            const Vtr2UnitData u = DecodeVtr2UnitData(image);
            return {Latin1ToUtf8(u.monitorId), Latin1ToUtf8(u.userId)};
        }
        case Family::Rpn: {
            const RpnUnitData u = DecodeRpnUnitData(image);
            return {std::to_string(u.monitorIdNumber), Latin1ToUtf8(u.monitorName)};
        }
        case Family::None:
            break;
    }
    return {};
}

}  // namespace corvane
