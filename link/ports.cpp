#include "link/ports.h"

#include <QSerialPortInfo>
#include <QSettings>

#include <memory>

namespace corvane {

namespace {
constexpr int kHighestPortNumber = 256;
}

QString DefaultPortPath(int number) {
    if (number < 1) return {};
    return QStringLiteral("/dev/ttyUSB%1").arg(number - 1);
}

QString PortPathOverride(int number, const QSettings& settings) {
    return settings.value(QStringLiteral("port/path%1").arg(number)).toString().trimmed();
}

QString PortPath(int number, const QSettings& settings) {
    const QString override = PortPathOverride(number, settings);
    return override.isEmpty() ? DefaultPortPath(number) : override;
}

QSettings* NewCorvaneSettings() {
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvane"),
                         QStringLiteral("Corvane"));
}

QString PortPath(int number) {
    const std::unique_ptr<QSettings> settings(NewCorvaneSettings());
    return PortPath(number, *settings);
}

QString PortPathOverride(int number) {
    const std::unique_ptr<QSettings> settings(NewCorvaneSettings());
    return PortPathOverride(number, *settings);
}

int PortNumberOf(const QString& path, const QSettings* settings) {
    if (path.isEmpty()) return 0;
    for (int n = 1; n <= kHighestPortNumber; ++n) {
        if ((settings ? PortPath(n, *settings) : DefaultPortPath(n)) == path) return n;
    }
    return 0;
}

bool IsToolDevice(const SerialDeviceEntry& device) {
    return device.vendorId == kToolVendorId && device.productId == kToolProductId;
}

QString UsbIdText(const SerialDeviceEntry& device) {
    if (!device.vendorId || !device.productId) return {};
    return QStringLiteral("%1:%2")
        .arg(*device.vendorId, 4, 16, QLatin1Char('0'))
        .arg(*device.productId, 4, 16, QLatin1Char('0'));
}

UsbPortLookup FindUsbToolPort(const std::vector<SerialDeviceEntry>& devices,
                              const QSettings* settings) {
    UsbPortLookup lookup;
    lookup.error = kUsbNotFound;
    for (const SerialDeviceEntry& device : devices) {
        if (!IsToolDevice(device)) continue;
        lookup.systemLocation = device.systemLocation;
        lookup.error = kUsbNoPortNumber;
        if (const int n = PortNumberOf(device.systemLocation, settings); n != 0) {
            lookup.found = true;
            lookup.portNumber = n;
            lookup.error = 0;
            return lookup;
        }
    }
    return lookup;
}

std::vector<SerialDeviceEntry> ListSerialDevices() {
    std::vector<SerialDeviceEntry> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDeviceEntry entry{info.portName(), info.systemLocation(), {}, {}, info.description()};
        if (info.hasVendorIdentifier()) entry.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) entry.productId = info.productIdentifier();
        devices.push_back(entry);
    }
    return devices;
}

UsbPortLookup GetUsbPort() {
    const std::unique_ptr<QSettings> settings(NewCorvaneSettings());
    return FindUsbToolPort(ListSerialDevices(), settings.get());
}

}  // namespace corvane
