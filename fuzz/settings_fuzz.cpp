// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file as any bytes: the file is read back through the same calls the start-up,
// the port lookup and the file dialogs use, and a value's text through the number rule.
// The settings live in a folder of their own for the run.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ui/settings.h"
#include "fuzz/fuzz_input.h"

using namespace corvane;

namespace {

QString gIniPath;
std::string gFolder;

void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/corvane-settings-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    gFolder = folder;
    std::atexit(RemoveFolder);
    setenv("XDG_CONFIG_HOME", folder, 1);
    QDir().mkpath(QString::fromUtf8(folder) + QStringLiteral("/Corvane"));
    gIniPath = QString::fromUtf8(folder) + QStringLiteral("/Corvane/Corvane.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<int> direct = NumberSettingValue(QString::fromUtf8(bytes));
    if (direct) fuzz::Require(*direct >= -32768 && *direct <= 32767);

    {
        QFile file(gIniPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        file.write(bytes);
    }
    for (const char* name : {"model", "type"}) {
        const std::optional<int> n =
            ReadNumberSetting(QStringLiteral("target"), QString::fromLatin1(name));
        if (n) fuzz::Require(*n >= -32768 && *n <= 32767);
    }
    (void)ReadNumberSetting(QStringLiteral("port"), QStringLiteral("portnum"));
    (void)ReadSetting(QStringLiteral("display"), QStringLiteral("ch_mode"));
    (void)ReadSetting(QStringLiteral("port"), QStringLiteral("path7")).trimmed();
    (void)ReadSetting(QStringLiteral("Settings"), QStringLiteral("LastFolder"));
    (void)HasSetting(QStringLiteral("target"), QStringLiteral("model"));
    return 0;
}
