// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

#include "keyimage/key_image.h"

namespace corvane::test {

// corvane-devsim as a child process on a real pseudo-terminal.
class SimProcess {
  public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator with the arguments; false when it printed no terminal path.
    bool start(const QStringList& arguments);
    const std::string& path() const { return path_; }
    // Sends a control line and waits for the simulator's acknowledgement line.
    bool control(const QString& command, const QString& acknowledgement);
    // Ends the simulator and returns what it wrote on standard error.
    QString stop();

  private:
    QProcess process_;
    std::string path_;
    QByteArray stdout_;
};

// A key image whose every byte differs from its neighbours, with a valid check value.
KeyImage PatternImage(std::uint8_t seed);
// Writes an image to a file for the simulator's --key option.
void WriteImageFile(const std::string& path, const KeyImage& image);
KeyImage ReadImageFile(const std::string& path);

}  // namespace corvane::test
