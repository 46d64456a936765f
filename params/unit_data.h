// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/targets.h"
#include "keyimage/key_image.h"
#include "params/channel_set.h"

namespace corvane {

// The Ethernet section shared by the three unit-data layouts: a flags byte, three addresses
// (first octet at the highest offset) and a 15-byte host name.
struct EthernetParams {
    bool loadFromKey = false;          // flags bit 7
    bool dhcpClient = false;           // bit 0
    bool dhcpServer = false;           // bit 1; bits 2-6 written 0
    std::array<std::uint8_t, 4> ip{};  // in dotted order: ip[0] is the first octet
    std::array<std::uint8_t, 4> subnet{};
    std::array<std::uint8_t, 4> gateway{};
    // Read up to the first 0 byte or blank, upper-cased; written from the first byte up to
    // its end or first blank, the rest of the field 0.
    std::string hostName;
    bool operator==(const EthernetParams&) const = default;
};

inline constexpr std::size_t kTextFieldSize = 40;
inline constexpr std::size_t kHostNameSize = 15;

// Where a family keeps its Ethernet section: flags, then IP, subnet and gateway (4 bytes
// each), then the host name.
std::size_t EthernetFlagsOffset(Family family);  // 256, 325 or 123

// Dotted text of four octets ("192.168.1.100").
std::string DottedAddress(const std::array<std::uint8_t, 4>& octets);

// The 15 host-name bytes exactly as stored, for a report that shows the field as it is.
std::array<std::uint8_t, kHostNameSize> HostNameField(const KeyImage& image, Family family);

// Vtr unit data: offsets 158-159 and 172-283.
struct VtrUnitData {
    std::uint8_t minFlash = 6;                     // seconds as stored (the form offers 6 to 16)
    bool supply12V = true;                         // 159 bit 0; bits 1-7 written 0
    std::array<std::uint8_t, 4> amu{14, 0, 0, 0};  // assembly positions #1 to #4, as stored
    std::string monitorId;                         // up to 40 characters
    std::string userId;
    EthernetParams ethernet;
    bool operator==(const VtrUnitData&) const = default;
};

// Vtr2 unit data: offsets 227-228 and 241-352.
struct Vtr2UnitData {
    std::uint8_t minFlash = 6;
    bool supply12V = false;                        // 228 bit 0
    bool hdfu2 = false;                            // 228 bit 1
    bool supply48V = false;                        // 228 bit 2; bits 3-7 written 0
    ChannelSet channelEnable = FirstChannels(28);  // switch-pack channel enables
    std::string monitorId;
    std::string userId;
    EthernetParams ethernet;
    bool operator==(const Vtr2UnitData&) const = default;
};

// Rpn serial port byte: bits 0-1 baud code, bit 2 DTR, bit 4 parity on, bit 3 odd parity.
enum class Parity : std::uint8_t { None, Even, Odd };
struct CommPort {
    std::uint8_t baudCode = 0;  // 0 = 9600, 1 = 4800, 2 = 2400, 3 = 1200 baud
    Parity parity = Parity::Even;
    bool dtr = false;
    bool operator==(const CommPort&) const = default;
};
std::uint8_t EncodeCommPort(const CommPort& port);
CommPort DecodeCommPort(std::uint8_t b);

// Rpn flashing-yellow-arrow mode: bit 7 clear FYA; bit 7 set FYAC, with bit 4 also FYAC-H.
enum class RpnFyaMode : std::uint8_t { Fya, Fyac, FyacH };
struct RpnFya {
    RpnFyaMode mode = RpnFyaMode::Fya;
    std::uint8_t pairs = 0;               // bits 0-3: pairs 1 to 4
    bool flashRateFaultDisabled = false;  // bit 6; bit 5 written 0
    bool operator==(const RpnFya&) const = default;
};
std::uint8_t EncodeRpnFya(const RpnFya& fya);
RpnFya DecodeRpnFya(std::uint8_t b);

// The largest Rpn ID number that reads back as itself (highest byte 5).
inline constexpr std::uint32_t kLargestIdNumber = 0x05FFFFFF;

// Rpn unit data: offsets 73 to 150.
struct RpnUnitData {
    std::uint8_t minFlash = 6;  // 0 = none, else seconds, as stored
    std::uint16_t options = 0;  // option i is bit i: offset 74 bits 0-7, 75 bits 0-2
    CommPort comm1;
    CommPort comm2;
    // The ID number; read as 0 when its highest byte (offset 81) is above 5.
    std::uint32_t monitorIdNumber = 0;
    std::string monitorName;
    RpnFya fya;
    EthernetParams ethernet;
    bool operator==(const RpnUnitData&) const = default;
};

// Rpn options by index (the bit of `options`).
enum RpnOption : int {
    kOptWdtTiming1000 = 0,
    kOptWdtClearOnPowerUp = 1,
    kOptRedCableFault = 2,
    kOptRecurrentPulseDisable = 3,
    kOptSf1Invert = 4,
    kOptRedFailTimingShort = 5,
    kOptLumivex = 6,
    kOptDualIndTimingLong = 7,
    kOptBrownout92 = 8,
    kOptMcCoilInvert = 9,
    kOptConfigChangeFault = 10,
};
inline bool HasOption(const RpnUnitData& u, int option) {
    return (u.options >> option) & 1u;
}

VtrUnitData DecodeVtrUnitData(const KeyImage& image);
Vtr2UnitData DecodeVtr2UnitData(const KeyImage& image);
RpnUnitData DecodeRpnUnitData(const KeyImage& image);

// Texts are written as given (a form trims them first), cut at 40 characters (host name: at
// 15 or its first blank), one byte per character, then 0 bytes to the end of the field.
void EncodeVtrUnitData(const VtrUnitData& model, KeyImage& image);
// With chMax 28 the enables of channels 29 to 32 are written 0.
void EncodeVtr2UnitData(const Vtr2UnitData& model, KeyImage& image, int chMax = 32);
void EncodeRpnUnitData(const RpnUnitData& model, KeyImage& image);

// The default button's values. Vtr2 enables channels 1 to 28 whatever the channel count
// (all 28 channels in 28-channel mode). Rpn variant 20 has its own options and flash; the
// flash-rate fault box is not part of the defaults, so the caller passes its state.
VtrUnitData DefaultVtrUnitData();
Vtr2UnitData DefaultVtr2UnitData();
RpnUnitData DefaultRpnUnitData(int targetType, bool flashRateFaultDisabled);

// The assembly combinations a Vtr monitor accepts (positions #1 to #4).
bool CheckAMUEnable(const std::array<std::uint8_t, 4>& amu);

// The texts that name the monitor an image is for, in UTF-8 (the key holds one byte per
// character, codes 0 to 255): monitor ID and user ID; Rpn: ID number and monitor name. The
// image is decoded in the family of the target, else of its format version; empty texts when
// neither names a family.
struct MonitorTexts {
    std::string id;
    std::string name;
};
MonitorTexts MonitorTextsOf(const KeyImage& image, int targetModel);

}  // namespace corvane
