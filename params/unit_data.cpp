// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/unit_data.h"

#include <algorithm>
#include <string_view>

#include "app/text_util.h"

namespace corvane {

namespace {

// Converts each family's unit-data block between the key image's bytes and its model struct, and
// derives the monitor texts of an image. The codecs use shared helpers for text fields, 4-byte
// addresses and the Ethernet section, each addressed through the family's KeyLayout. A
// static_assert stops compilation unless each layout's field sizes fit the sizes the helpers
// assume. Decoding is not an exact inverse of encoding: host names come back upper-cased, and
// unused flag and option bits are dropped. Reads at most 40 bytes, stopping early at the first 0,
// so a text that fills the whole field still reads back whole.
std::string ReadText(const KeyImage& image, std::size_t first) {
    std::string text;
    for (std::size_t i = 0; i < kTextFieldSize && image[first + i] != 0; ++i)
        text.push_back(static_cast<char>(image[first + i]));
    return text;
}

// Cuts the text at 40 characters and fills the rest of the field with 0 bytes; for "AB", the field
// holds 'A', 'B' and then 38 zeros.
void WriteText(KeyImage& image, std::size_t first, const std::string& text) {
    const std::size_t n = std::min(text.size(), kTextFieldSize);
    for (std::size_t i = 0; i < kTextFieldSize; ++i)
        image[first + i] = i < n ? static_cast<std::uint8_t>(text[i]) : 0;
}

// Only a to z change; bytes 128 to 255 pass unchanged.
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Addresses: first octet at the highest offset of the 4-byte field.
std::array<std::uint8_t, 4> ReadAddress(const KeyImage& image, std::size_t first) {
    // Stored bytes 100, 1, 168, 192 from `first` upward read as {192, 168, 1, 100}.
    return {image[first + 3], image[first + 2], image[first + 1], image[first]};
}
// The mirror of ReadAddress: a[0] goes to first + 3.
void WriteAddress(KeyImage& image, std::size_t first, const std::array<std::uint8_t, 4>& a) {
    for (std::size_t i = 0; i < 4; ++i) image[first + 3 - i] = a[i];
}

// Reads flag bits 0, 1 and 7 and ignores bits 2 to 6. The host name stops at the first 0 or blank
// and is upper-cased, so a stored "ab" reads back as "AB".
EthernetParams ReadEthernet(const KeyImage& image, const KeyLayout& layout) {
    EthernetParams e;
    const std::uint8_t f = image[layout.ethernetFlags.first];
    e.dhcpClient = (f & 0x01) != 0;
    e.dhcpServer = (f & 0x02) != 0;
    e.loadFromKey = (f & 0x80) != 0;
    e.ip = ReadAddress(image, layout.ipAddress.first);
    e.subnet = ReadAddress(image, layout.subnetMask.first);
    e.gateway = ReadAddress(image, layout.gateway.first);
    for (std::size_t i = 0; i < kHostNameSize; ++i) {
        const std::uint8_t b = image[layout.hostName.first + i];
        if (b == 0 || b == ' ') break;
        e.hostName.push_back(UpperAscii(static_cast<char>(b)));
    }
    return e;
}

// The flags byte is rewritten whole, so bits 2 to 6 become 0.
void WriteEthernet(KeyImage& image, const KeyLayout& layout, const EthernetParams& e) {
    image[layout.ethernetFlags.first] = static_cast<std::uint8_t>(
        (e.dhcpClient ? 0x01 : 0) | (e.dhcpServer ? 0x02 : 0) | (e.loadFromKey ? 0x80 : 0));
    WriteAddress(image, layout.ipAddress.first, e.ip);
    WriteAddress(image, layout.subnetMask.first, e.subnet);
    WriteAddress(image, layout.gateway.first, e.gateway);
    // Once the name ends or a blank is reached, every later byte is 0: "AB CD" stores 'A', 'B' and
    // then 13 zeros. Names longer than 15 characters are cut.
    bool ended = false;
    for (std::size_t i = 0; i < kHostNameSize; ++i) {
        if (i >= e.hostName.size() || e.hostName[i] == ' ') ended = true;
        image[layout.hostName.first + i] = ended ? 0 : static_cast<std::uint8_t>(e.hostName[i]);
    }
}

// The Vtr layout stands in when no family is chosen.
const KeyLayout& EthernetLayout(Family family) {
    // For Family::None the result is kVtrLayout too.
    return family == Family::Vtr2 || family == Family::Rpn ? KeyLayoutOf(family) : kVtrLayout;
}

EthernetParams DefaultEthernet(bool dhcpServer) {
    EthernetParams e;
    e.dhcpServer = dhcpServer;
    e.ip = {192, 168, 1, 100};
    e.subnet = {255, 255, 255, 0};
    return e;
}

// The codecs move these fields with the sizes of the model's fields.
constexpr bool FieldSizesMatchTheModel(const KeyLayout& l) {
    const bool texts = (l.monitorId.empty() || l.monitorId.size() == kTextFieldSize) &&
                       (l.userId.empty() || l.userId.size() == kTextFieldSize) &&
                       (l.monitorName.empty() || l.monitorName.size() == kTextFieldSize);
    const bool addresses =
        l.ipAddress.size() == 4 && l.subnetMask.size() == 4 && l.gateway.size() == 4;
    return texts && addresses && l.hostName.size() == kHostNameSize;
}
static_assert(FieldSizesMatchTheModel(kVtrLayout) && FieldSizesMatchTheModel(kVtr2Layout) &&
              FieldSizesMatchTheModel(kRpnLayout));
// Each loop below copies exactly as many bytes as these sizes fix.
static_assert(kVtrLayout.outputAssembly.size() == std::tuple_size_v<decltype(VtrUnitData::amu)>);
static_assert(kVtr2Layout.channelEnable.size() == kVtr2Layout.channelSetBytes);
static_assert(kRpnLayout.monitorIdNumber.size() == sizeof(RpnUnitData::monitorIdNumber));

}  // namespace

std::size_t EthernetFlagsOffset(Family family) {
    return EthernetLayout(family).ethernetFlags.first;
}

std::string DottedAddress(const std::array<std::uint8_t, 4>& octets) {
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
           std::to_string(octets[2]) + "." + std::to_string(octets[3]);
}

// A raw copy, unlike ReadEthernet: no stop at a blank or 0 and no upper-casing.
std::array<std::uint8_t, kHostNameSize> HostNameField(const KeyImage& image, Family family) {
    std::array<std::uint8_t, kHostNameSize> field{};
    std::copy_n(image.begin() + EthernetLayout(family).hostName.first, kHostNameSize,
                field.begin());
    return field;
}

// Odd parity sets both bits 4 and 3. Baud 1 with DTR and odd parity gives 0x01 | 0x04 | 0x18 =
// 0x1D.
std::uint8_t EncodeCommPort(const CommPort& port) {
    std::uint8_t b = port.baudCode & 0x03;
    if (port.dtr) b |= 0x04;
    if (port.parity == Parity::Even) b |= 0x10;
    if (port.parity == Parity::Odd) b |= 0x18;
    return b;
}

// Bit 3 counts only when bit 4 is set, so 0x08 decodes as Parity::None. Bits 5 to 7 are ignored.
CommPort DecodeCommPort(std::uint8_t b) {
    CommPort p;
    p.baudCode = b & 0x03;
    p.dtr = (b & 0x04) != 0;
    p.parity = (b & 0x10) == 0 ? Parity::None : ((b & 0x08) != 0 ? Parity::Odd : Parity::Even);
    return p;
}

// FYAC-H sets bit 4 as well as bit 7. Three pairs with FYAC-H and the fault disabled give 0x03 |
// 0x90 | 0x40 = 0xD3.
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
    // Bit 4 without bit 7 leaves the default mode Fya.
    if (b & 0x80) f.mode = (b & 0x10) ? RpnFyaMode::FyacH : RpnFyaMode::Fyac;
    return f;
}

VtrUnitData DecodeVtrUnitData(const KeyImage& image) {
    constexpr const KeyLayout& L = kVtrLayout;
    VtrUnitData u;
    u.minFlash = image[L.minimumFlash.first];
    // Only bit 0 of the options byte is read.
    u.supply12V = (image[L.unitOptions.first] & 0x01) != 0;
    for (std::size_t i = 0; i < 4; ++i) u.amu[i] = image[L.outputAssembly.first + i];
    u.monitorId = ReadText(image, L.monitorId.first);
    u.userId = ReadText(image, L.userId.first);
    u.ethernet = ReadEthernet(image, L);
    return u;
}

void EncodeVtrUnitData(const VtrUnitData& model, KeyImage& image) {
    constexpr const KeyLayout& L = kVtrLayout;
    image[L.minimumFlash.first] = model.minFlash;
    image[L.unitOptions.first] = model.supply12V ? 1 : 0;
    for (std::size_t i = 0; i < 4; ++i) image[L.outputAssembly.first + i] = model.amu[i];
    WriteText(image, L.monitorId.first, model.monitorId);
    WriteText(image, L.userId.first, model.userId);
    WriteEthernet(image, L, model.ethernet);
}

Vtr2UnitData DecodeVtr2UnitData(const KeyImage& image) {
    constexpr const KeyLayout& L = kVtr2Layout;
    Vtr2UnitData u;
    u.minFlash = image[L.minimumFlash.first];
    const std::uint8_t options = image[L.unitOptions.first];
    u.supply12V = (options & 0x01) != 0;
    u.hdfu2 = (options & 0x02) != 0;
    u.supply48V = (options & 0x04) != 0;
    // Always decoded for 32 channels, whatever chMax the image was encoded with.
    u.channelEnable = ReadChannelSet(image, L.channelEnable.first, 4, 32);
    u.monitorId = ReadText(image, L.monitorId.first);
    u.userId = ReadText(image, L.userId.first);
    u.ethernet = ReadEthernet(image, L);
    return u;
}

void EncodeVtr2UnitData(const Vtr2UnitData& model, KeyImage& image, int chMax) {
    constexpr const KeyLayout& L = kVtr2Layout;
    image[L.minimumFlash.first] = model.minFlash;
    image[L.unitOptions.first] = static_cast<std::uint8_t>(
        (model.supply12V ? 0x01 : 0) | (model.hdfu2 ? 0x02 : 0) | (model.supply48V ? 0x04 : 0));
    // A chMax of 28 gives 28 channels; any other value gives 32.
    WriteChannelSet(image, L.channelEnable.first, 4, chMax == 28 ? 28 : 32, model.channelEnable);
    WriteText(image, L.monitorId.first, model.monitorId);
    WriteText(image, L.userId.first, model.userId);
    WriteEthernet(image, L, model.ethernet);
}

RpnUnitData DecodeRpnUnitData(const KeyImage& image) {
    constexpr const KeyLayout& L = kRpnLayout;
    RpnUnitData u;
    u.minFlash = image[L.minimumFlash.first];
    // Bits 0 to 7 come from the first byte and bits 8 to 10 from the low 3 bits of the last byte.
    // The bytes 0x45 and 0x04 give 0x0445.
    u.options = static_cast<std::uint16_t>(image[L.unitOptions.first] |
                                           (image[L.unitOptions.last] & 0x07) << 8);
    u.comm1 = DecodeCommPort(image[L.commPorts.first]);
    u.comm2 = DecodeCommPort(image[L.commPorts.last]);
    const std::size_t id = L.monitorIdNumber.first;
    // Little-endian, low byte first: 0x40, 0xE2, 0x01, 0x00 give 123456. A highest byte above 5
    // leaves the number at 0.
    if (image[L.monitorIdNumber.last] <= 5) {
        u.monitorIdNumber = static_cast<std::uint32_t>(image[id]) |
                            static_cast<std::uint32_t>(image[id + 1]) << 8 |
                            static_cast<std::uint32_t>(image[id + 2]) << 16 |
                            static_cast<std::uint32_t>(image[id + 3]) << 24;
    }
    u.monitorName = ReadText(image, L.monitorName.first);
    u.fya = DecodeRpnFya(image[L.fyaByte.first]);
    u.ethernet = ReadEthernet(image, L);
    return u;
}

void EncodeRpnUnitData(const RpnUnitData& model, KeyImage& image) {
    constexpr const KeyLayout& L = kRpnLayout;
    image[L.minimumFlash.first] = model.minFlash;
    // Option bits above bit 10 are dropped.
    image[L.unitOptions.first] = static_cast<std::uint8_t>(model.options & 0xFF);
    image[L.unitOptions.last] = static_cast<std::uint8_t>((model.options >> 8) & 0x07);
    image[L.commPorts.first] = EncodeCommPort(model.comm1);
    image[L.commPorts.last] = EncodeCommPort(model.comm2);
    // Written unconditionally, so a number above kLargestIdNumber is stored but decodes as 0.
    for (std::size_t i = 0; i < 4; ++i)
        image[L.monitorIdNumber.first + i] =
            static_cast<std::uint8_t>(model.monitorIdNumber >> (8 * i));
    WriteText(image, L.monitorName.first, model.monitorName);
    image[L.fyaByte.first] = EncodeRpnFya(model.fya);
    WriteEthernet(image, L, model.ethernet);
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

// For variant 20, 0x0445 sets bits 0, 2, 6 and 10: WDT timing 1000, red cable fault, Lumivex and
// config-change fault. Other variants keep minFlash 6 and no options.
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

// The four stored bytes must equal one of the ten rows exactly. The Vtr default {14, 0, 0, 0}
// passes; {6, 14, 0, 0} fails.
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
    // The image's format-version byte decides the family only when the target model names none.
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
            // The ID number as decimal text, so an unreadable number shows as "0".
            return {std::to_string(u.monitorIdNumber), Latin1ToUtf8(u.monitorName)};
        }
        case Family::None:
            break;
    }
    // Reached only for Family::None.
    return {};
}

}  // namespace corvane
