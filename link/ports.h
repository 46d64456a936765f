// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QSettings;

namespace corvane {

// Port numbers name devices through one mapping. On Linux number n is /dev/ttyUSB<n-1> by
// default (the tool is a USB serial device); the settings override any number with
// section "port", value "path<n>" (e.g. a simulator's pseudo-terminal or /dev/ttyACM0).
QString DefaultPortPath(int number);
QString PortPath(int number, const QSettings& settings);
// The same through the program's own settings store (app/ui/settings.h).
QString PortPath(int number);
// Only the settings' own path for a number, empty when there is none. The reader library
// has its own numbering and is told a path only when the settings give one.
QString PortPathOverride(int number, const QSettings& settings);
QString PortPathOverride(int number);

// The other program that has the device at path open, as "NAME, process N": the one named in
// the lock file serial-port programs leave (LCK..ttyUSB0 in /var/lock and the like), else one
// whose open files lead to the device. Empty when none is found (another user's programs
// cannot be looked into).
QString PortHolder(const QString& path);
// Why the device at path did not open, given the system's own words for it: "in use by
// NAME, process N" when another program holds it, else systemText ("No such file or
// directory", "Permission denied").
QString PortOpenFailureReason(const QString& path, const QString& systemText);

// The USB programming tool's identifiers.
inline constexpr std::uint16_t kToolVendorId = 0x10C4;
inline constexpr std::uint16_t kToolProductId = 0x849C;
// Lookup error numbers (the Search USB message shows their RegErrorText).
inline constexpr long kUsbNotFound = 2;      // "Corvane USB driver is not installed."
inline constexpr long kUsbNoPortNumber = 3;  // present, but no port number leads to it

// One serial device as the system lists it.
struct SerialDeviceEntry {
    QString portName;        // "ttyUSB0"
    QString systemLocation;  // "/dev/ttyUSB0"
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
    QString description;  // as the system describes it, e.g. "CP2102 USB to UART Bridge"
};

// The system's serial devices (pseudo-terminals are not among them).
std::vector<SerialDeviceEntry> ListSerialDevices();
// "10c4:849c", as lsusb writes them; "" when the device has none.
QString UsbIdText(const SerialDeviceEntry& device);
bool IsToolDevice(const SerialDeviceEntry& device);
// The lowest port number (1 to 256) that opens path, through the settings' overrides or the
// default mapping; 0 when none does.
int PortNumberOf(const QString& path, const QSettings* settings);

struct UsbPortLookup {
    bool found = false;
    int portNumber = 0;      // UsbPortNumber: 0 when not found
    long error = 0;          // 0 when found
    QString systemLocation;  // the tool's device, also when no number leads to it
};

// Finds the tool among the listed devices. Its port number is the number whose mapped path
// is the tool's device: the settings overrides first, then the default mapping
// (ttyUSB<k> gives k+1).
UsbPortLookup FindUsbToolPort(const std::vector<SerialDeviceEntry>& devices,
                              const QSettings* settings);
// The same on the system's serial-device list and the program's settings.
UsbPortLookup GetUsbPort();

}  // namespace corvane
