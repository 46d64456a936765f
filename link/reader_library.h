// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLibrary>
#include <QString>

#include <cstdint>

#include "keyimage/key_image.h"
#include "link/key_device.h"

namespace corvane {

// The serial key reader library, loaded at run time from the program's folder. A missing
// library or call makes every call fail with a non-zero result instead of ending the program.
class ReaderLibrary {
  public:
    // folder: where to look; empty means the program's own folder.
    explicit ReaderLibrary(QString folder = {});

    bool load();
    bool loaded() const { return open_ != nullptr; }
    QString errorText() const { return error_; }
    QString fileName() const { return library_.fileName(); }

    std::int32_t DkOpenSerial(std::int32_t port, std::int32_t& handle);
    std::int32_t DkIsKeyInserted(std::int32_t handle);
    std::int32_t DkReadSerial(std::int32_t handle, char* buffer, std::int32_t length,
                              std::int32_t flags);
    std::int32_t DkWriteSerial(std::int32_t handle, const char* buffer, std::int32_t length,
                               std::int32_t flags);
    std::int32_t DkCloseSerial(std::int32_t handle);
    // Our own library's extra call naming the device of a port number; false when the
    // loaded library does not offer it.
    bool DkSetPortPath(std::int32_t port, const QString& path);

  private:
    using OpenFn = std::int32_t (*)(std::int32_t, std::int32_t*);
    using HandleFn = std::int32_t (*)(std::int32_t);
    using ReadFn = std::int32_t (*)(std::int32_t, char*, std::int32_t, std::int32_t);
    using WriteFn = std::int32_t (*)(std::int32_t, const char*, std::int32_t, std::int32_t);
    using PathFn = std::int32_t (*)(std::int32_t, const char*);

    QLibrary library_;
    QString error_;
    bool tried_ = false;
    OpenFn open_ = nullptr;
    HandleFn inserted_ = nullptr;
    ReadFn read_ = nullptr;
    WriteFn write_ = nullptr;
    HandleFn close_ = nullptr;
    PathFn setPath_ = nullptr;
};

// The reader path as a KeyDevice. Library calls block while the reader talks, so each runs on
// a worker thread while the calling thread keeps processing events.
class ReaderDevice : public KeyDevice {
  public:
    explicit ReaderDevice(ReaderLibrary& library) : library_(library) {}
    ~ReaderDevice() override;

    // Opens port address.number; a non-empty address.path tells the library which device that
    // number stands for.
    std::int32_t open(const PortAddress& address) override;
    void close() override;
    bool connected() const override { return handle_ != 0; }
    std::int32_t isKeyInserted() override;
    // On a failed read the image is left unchanged.
    std::int32_t readKey(KeyImage& image) override;
    std::int32_t writeKey(const KeyImage& image) override;

    std::int32_t ReaderHandle() const { return handle_; }

  private:
    ReaderLibrary& library_;
    std::int32_t handle_ = 0;
};

}  // namespace corvane
