// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ports.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "link/install_paths.h"
#include "link/packets.h"

namespace corvane {
namespace {

TEST(Ports, NumbersMapToDevicesWithPerNumberOverrides) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("corvane.ini"), QSettings::IniFormat);
    EXPECT_EQ(PortPath(1, settings), "/dev/ttyUSB0");
    EXPECT_EQ(PortPath(12, settings), "/dev/ttyUSB11");
    settings.setValue("port/path3", "/tmp/sim-tty");
    EXPECT_EQ(PortPath(3, settings), "/tmp/sim-tty");
    EXPECT_EQ(PortPath(2, settings), "/dev/ttyUSB1");
}

TEST(Ports, TheToolIsFoundByVendorAndProduct) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("corvane.ini"), QSettings::IniFormat);
    const SerialDeviceEntry other{"ttyUSB0", "/dev/ttyUSB0", 0x0403, 0x6001};
    const SerialDeviceEntry tool{"ttyUSB2", "/dev/ttyUSB2", 0x10C4, 0x849C};
    const SerialDeviceEntry acmTool{"ttyACM0", "/dev/ttyACM0", 0x10C4, 0x849C};
    const SerialDeviceEntry plain{"ttyS0", "/dev/ttyS0", std::nullopt, std::nullopt};

    UsbPortLookup lookup = FindUsbToolPort({other, plain, tool}, &settings);
    EXPECT_TRUE(lookup.found);
    EXPECT_EQ(lookup.portNumber, 3);
    EXPECT_EQ(lookup.error, 0);

    lookup = FindUsbToolPort({other, plain}, &settings);
    EXPECT_FALSE(lookup.found);
    EXPECT_EQ(lookup.portNumber, 0);
    EXPECT_EQ(RegErrorText(lookup.error), "Corvane USB driver is not installed.");

    // A tool no number leads to is named, so the user can map a number to it.
    lookup = FindUsbToolPort({acmTool}, &settings);
    EXPECT_FALSE(lookup.found);
    EXPECT_EQ(lookup.systemLocation, "/dev/ttyACM0");
    settings.setValue("port/path5", "/dev/ttyACM0");
    lookup = FindUsbToolPort({acmTool}, &settings);
    EXPECT_TRUE(lookup.found);
    EXPECT_EQ(lookup.portNumber, 5);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A file the program reads at run time is found beside it (a build) or under the install
// prefix (bin/../share/corvane, bin/../lib/corvane); beside it wins; when neither has it the
// program's folder is named.
TEST(InstallPaths, BesideTheProgramThenUnderThePrefix) {
    QTemporaryDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("bin") && root.mkpath("share/corvane") && root.mkpath("lib/corvane"));
    const auto touch = [&](const QString& path) {
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    touch("share/corvane/vtrhelp.hlp");
    touch("lib/corvane/libdksrtkn.so");
    const QString bin = root.filePath("bin");
    EXPECT_EQ(RuntimeFolder(bin, "vtrhelp.hlp", RuntimeFileKind::Data),
              root.filePath("share/corvane"));
    EXPECT_EQ(RuntimeFolder(bin, "libdksrtkn.so", RuntimeFileKind::Library),
              root.filePath("lib/corvane"));
    // A data file is not looked for among the libraries, nor the other way round.
    EXPECT_EQ(RuntimeFolder(bin, "vtrhelp.hlp", RuntimeFileKind::Library), bin);
    EXPECT_EQ(RuntimeFolder(bin, "libdksrtkn.so", RuntimeFileKind::Data), bin);
    EXPECT_EQ(RuntimeFolder(bin, "DING.WAV", RuntimeFileKind::Data), bin);
    touch("bin/vtrhelp.hlp");
    EXPECT_EQ(RuntimeFolder(bin, "vtrhelp.hlp", RuntimeFileKind::Data), bin);
    // The simulator: beside a program that runs from elsewhere under the prefix, else in bin.
    ASSERT_TRUE(root.mkpath("libexec"));
    const QString libexec = root.filePath("libexec");
    EXPECT_EQ(RuntimeFolder(libexec, "corvane-devsim", RuntimeFileKind::Program), libexec);
    touch("bin/corvane-devsim");
    EXPECT_EQ(RuntimeFolder(libexec, "corvane-devsim", RuntimeFileKind::Program), bin);
    EXPECT_EQ(RuntimeFolder(libexec, "corvane-devsim", RuntimeFileKind::Data), libexec);
    touch("libexec/corvane-devsim");
    EXPECT_EQ(RuntimeFolder(libexec, "corvane-devsim", RuntimeFileKind::Program), libexec);
}

}  // namespace
}  // namespace corvane
