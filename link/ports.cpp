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

UsbPortLookup FindUsbToolPort(const std::vector<SerialDeviceEntry>& devices,
                              const QSettings* settings) {
    UsbPortLookup lookup;
    lookup.error = kUsbNotFound;
    for (const SerialDeviceEntry& device : devices) {
        if (device.vendorId != kToolVendorId || device.productId != kToolProductId) continue;
        lookup.systemLocation = device.systemLocation;
        lookup.error = kUsbNoPortNumber;
        for (int n = 1; n <= kHighestPortNumber; ++n) {
            const QString path = settings ? PortPath(n, *settings) : DefaultPortPath(n);
            if (path == device.systemLocation) {
                lookup.found = true;
                lookup.portNumber = n;
                lookup.error = 0;
                return lookup;
            }
        }
    }
    return lookup;
}

UsbPortLookup GetUsbPort() {
    std::vector<SerialDeviceEntry> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDeviceEntry entry{info.portName(), info.systemLocation(), {}, {}};
        if (info.hasVendorIdentifier()) entry.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) entry.productId = info.productIdentifier();
        devices.push_back(entry);
    }
    const std::unique_ptr<QSettings> settings(NewCorvaneSettings());
    return FindUsbToolPort(devices, settings.get());
}

}  // namespace corvane
