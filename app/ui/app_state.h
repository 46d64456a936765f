// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/targets.h"
#include "keyimage/key_image.h"

namespace corvane {

// Values fixed at start-up for the whole run.
struct RunOptions {
    std::int16_t TargetModel = 0;
    std::int16_t TargetType = 0;
    std::int16_t ChMax = 32;
    bool PhasePedLabels = false;
    bool UseProgrammingTool = true;
    bool SpecialFunctionsEnabled = false;
    // Programmer port from the command line or the settings; 0 means none.
    std::int16_t PortNumber = 0;
    bool PortGiven = false;

    Family family() const { return FamilyOf(TargetModel); }
};

inline const QString kUnsavedFileName = QStringLiteral("Unsaved");

// The image under edit and its state. One object per run; every window gets a reference to it
// when it is made. Changes go through the setters so that open views can follow them.
class AppState : public QObject {
    Q_OBJECT
  public:
    explicit AppState(QObject* parent = nullptr);

    RunOptions options;

    const KeyImage& KeyBuffer() const { return keyBuffer_; }
    const KeyImage& DefaultBuffer() const { return defaultBuffer_; }
    bool BufferModified() const { return bufferModified_; }
    bool ParameterCheckDone() const { return parameterCheckDone_; }
    const QString& KeyFileName() const { return keyFileName_; }
    bool AppBufferValid() const { return appBufferValid_; }

    // The programmer as the link layer reports it; the About box shows its firmware.
    bool ProgrammerConnected = false;
    std::uint8_t FirmwareVersion = 0;
    std::uint8_t FirmwareRevision = 0;

    // Sets the bytes of the whole image; the flags are the caller's business. A new image for
    // the user to edit (New, Open, a key read) goes through MainWindow::replaceImage instead,
    // which sets the file name and the flags with it.
    void setKeyBuffer(const KeyImage& image);
    // What a parameter form's save does: writes its bytes, recomputes the check value, marks
    // the image modified and not checked.
    void saveFormBytes(std::size_t offset, std::span<const std::uint8_t> bytes);
    void setDefaultBuffer(const KeyImage& image);
    void setBufferModified(bool modified);
    void setParameterCheckDone(bool done);
    void setKeyFileName(const QString& name);
    void setAppBufferValid(bool valid);

  signals:
    // The bytes of KeyBuffer changed.
    void imageChanged();
    // BufferModified, ParameterCheckDone, KeyFileName or AppBufferValid changed.
    void stateChanged();

  private:
    KeyImage keyBuffer_{};
    KeyImage defaultBuffer_{};
    bool bufferModified_ = false;
    bool parameterCheckDone_ = false;
    QString keyFileName_ = kUnsavedFileName;
    bool appBufferValid_ = false;
};

}  // namespace corvane
