// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_process.h"

#include <QElapsedTimer>

#include <fstream>

namespace corvane::test {

// Stopping here ends the child process with the test, even when an assertion returned early.
SimProcess::~SimProcess() {
    stop();
}

// The simulator's first standard-output line is its terminal path; output is gathered in 100 ms
// waits for up to 5 s, and anything after that line stays in stdout_ for control().
bool SimProcess::start(const QStringList& arguments) {
    process_.start(QStringLiteral(CORVANE_DEVSIM_PATH), arguments);
    if (!process_.waitForStarted(5000)) return false;
    QElapsedTimer clock;
    clock.start();
    while (!stdout_.contains('\n') && clock.elapsed() < 5000) {
        process_.waitForReadyRead(100);
        stdout_ += process_.readAllStandardOutput();
    }
    const qsizetype newline = stdout_.indexOf('\n');
    if (newline < 0) return false;
    path_ = stdout_.left(newline).trimmed().toStdString();
    stdout_.remove(0, newline + 1);
    return !path_.empty();
}

bool SimProcess::control(const QString& command, const QString& acknowledgement) {
    process_.write((command + QLatin1Char('\n')).toUtf8());
    process_.waitForBytesWritten(1000);
    // The acknowledgement must appear followed by a newline; output up to and including it is
    // dropped, so a later call cannot match the same line again.
    const QByteArray wanted = acknowledgement.toUtf8() + '\n';
    QElapsedTimer clock;
    clock.start();
    while (!stdout_.contains(wanted) && clock.elapsed() < 5000) {
        process_.waitForReadyRead(100);
        stdout_ += process_.readAllStandardOutput();
    }
    const qsizetype at = stdout_.indexOf(wanted);
    if (at < 0) return false;
    stdout_.remove(0, at + wanted.size());
    return true;
}

QString SimProcess::stop() {
    if (process_.state() != QProcess::NotRunning) {
        // The simulator is asked to quit by a control line and end of input; only if it has not
        // finished within 3 s is it killed.
        process_.write("quit\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(1000);
        }
    }
    // A simulator that never started and printed no path has nothing to report, so an empty string
    // comes back; otherwise its standard error, where the verbose request log goes, is returned.
    if (process_.processId() == 0 && process_.exitCode() == 0 && path_.empty()) return {};
    return QString::fromUtf8(process_.readAllStandardError());
}

KeyImage PatternImage(std::uint8_t seed) {
    KeyImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        // Byte i is seed + 13 × i + i / 256, cut to 8 bits; for seed 7, byte 0 is 7, byte 1 is 20
        // and byte 256 is 8.
        image[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 8));
    }
    // SetBufferCRC then fills in the image's check value over the pattern.
    SetBufferCRC(image);
    return image;
}

void WriteImageFile(const std::string& path, const KeyImage& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
}

KeyImage ReadImageFile(const std::string& path) {
    KeyImage image{};
    std::ifstream in(path, std::ios::binary);
    // A missing or short file leaves the rest of the zero-initialised image as zeros.
    in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return image;
}

}  // namespace corvane::test
