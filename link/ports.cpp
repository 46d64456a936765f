// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ports.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSerialPortInfo>
#include <QSettings>

#include <unistd.h>

#include "app/ui/settings.h"

namespace corvane {

namespace {
// PortNumberOf tries the numbers from 1 up to this one, so only paths reached by numbers 1 to 256
// can be found.
constexpr int kHighestPortNumber = 256;

// The folders where serial-port programs, this one's own library among them, leave their lock
// files, in the order that library looks at them.
QStringList LockFolders() {
    return {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"),
            QDir::tempPath()};
}

// The name comes from /proc/<pid>/comm. When that cannot be read or is empty, the lock file's
// application name is used, and failing both, "a program". For example, pid 812 named monitor
// gives "monitor, process 812".
QString ProcessName(qint64 pid, const QString& fallback) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    QString name;
    if (comm.open(QIODevice::ReadOnly)) name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    if (name.isEmpty()) name = fallback;
    if (name.isEmpty()) name = QStringLiteral("a program");
    return QStringLiteral("%1, process %2").arg(name).arg(pid);
}

// A pid of 0 or less is never alive. Otherwise a process counts as alive while its /proc entry
// exists, so a lock left by an ended program is passed over.
bool ProcessAlive(qint64 pid) {
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

}  // namespace

QString PortHolder(const QString& path) {
    // canonicalFilePath follows symbolic links, so a link to the device names the real device. It
    // is empty when the path does not exist, and then no holder is sought.
    const QString device = QFileInfo(path).canonicalFilePath();
    if (device.isEmpty()) return {};
    // The lock file is named after the device below /dev, a '/' in it written as '_'.
    QString name = device;
    // /dev/ttyUSB0 gives LCK..ttyUSB0, and /dev/pts/3 gives LCK..pts_3.
    if (name.startsWith(QLatin1String("/dev/"))) name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString& folder : LockFolders()) {
        const QString lock = folder + QStringLiteral("/LCK..") + name;
        if (!QFileInfo::exists(lock)) continue;
        qint64 pid = 0;
        QString host;
        QString application;
        // A lock whose information cannot be read, or whose process has ended, does not stop the
        // search: the next folder and then the open-file scan are still tried.
        if (QLockFile(lock).getLockInfo(&pid, &host, &application) && ProcessAlive(pid)) {
            return ProcessName(pid, application);
        }
    }
    // A program that holds the device without a lock file (an exclusive open) is found by
    // its open files.
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QFileInfo process(processes.next());
        bool number = false;
        const qint64 pid = process.fileName().toLongLong(&number);
        // Entries of /proc whose names are not numbers are not processes and are skipped.
        if (!number) continue;
        QDirIterator files(process.filePath() + QStringLiteral("/fd"), QDir::Files | QDir::System);
        while (files.hasNext()) {
            // Each fd entry is a symbolic link to an opened file, compared with the canonical
            // device path. The first process with a match is returned, and no further processes
            // are searched.
            if (QFileInfo(files.next()).symLinkTarget() == device) return ProcessName(pid, {});
        }
    }
    return {};
}

QString PortOpenFailureReason(const QString& path, const QString& systemText) {
    // A device this user may not open, or none at all, is explained by the system's words;
    // one that is there and open to this user did not open because something holds it.
    if (QFileInfo::exists(path) &&
        ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0) {
        // When no holder is found, the system's text is returned even for a device this user may
        // open.
        if (const QString holder = PortHolder(path); !holder.isEmpty()) {
            return QStringLiteral("in use by ") + holder;
        }
    }
    return systemText;
}

// Number 1 is /dev/ttyUSB0 and number 3 is /dev/ttyUSB2. Zero and negative numbers map to an empty
// path.
QString DefaultPortPath(int number) {
    if (number < 1) return {};
    return QStringLiteral("/dev/ttyUSB%1").arg(number - 1);
}

// Surrounding spaces are trimmed, so a value made only of spaces counts as no override.
QString PortPathOverride(int number, const QSettings& settings) {
    return settings.value(QStringLiteral("port/path%1").arg(number)).toString().trimmed();
}

QString PortPath(int number, const QSettings& settings) {
    const QString override = PortPathOverride(number, settings);
    // With path2 set to /dev/ttyACM0, number 2 gives that path while number 1 still gives
    // /dev/ttyUSB0.
    return override.isEmpty() ? DefaultPortPath(number) : override;
}

QString PortPath(int number) {
    const auto settings = OpenSettings();
    return PortPath(number, *settings);
}

QString PortPathOverride(int number) {
    const auto settings = OpenSettings();
    return PortPathOverride(number, *settings);
}

// Without settings, only the default mapping is tried. Paths are compared as plain strings, not
// resolved. Numbers are tried from 1 upward, so the lowest match wins: with path1 set to
// /dev/ttyUSB4, the path /dev/ttyUSB4 gives 1, not 5.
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
    // Both identifiers must be known, so a device with only one gives an empty string. Each is
    // printed as four lower-case, zero-padded hex digits.
    if (!device.vendorId || !device.productId) return {};
    return QStringLiteral("%1:%2")
        .arg(*device.vendorId, 4, 16, QLatin1Char('0'))
        .arg(*device.productId, 4, 16, QLatin1Char('0'));
}

// The error starts as not-found and becomes no-port-number once a tool device is seen, so a tool
// that no number reaches is told apart from no tool at all. The first tool device with a number is
// returned. Each tool seen before that overwrites systemLocation.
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
        // Vendor and product stay empty when the system does not report them, which makes
        // IsToolDevice false for that device.
        SerialDeviceEntry entry{info.portName(), info.systemLocation(), {}, {}, info.description()};
        if (info.hasVendorIdentifier()) entry.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) entry.productId = info.productIdentifier();
        devices.push_back(entry);
    }
    return devices;
}

UsbPortLookup GetUsbPort() {
    const auto settings = OpenSettings();
    return FindUsbToolPort(ListSerialDevices(), settings.get());
}

}  // namespace corvane
