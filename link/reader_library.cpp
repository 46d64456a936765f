// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/reader_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>

#include <atomic>
#include <thread>

#include "link/event_wait.h"
#include "link/install_paths.h"
#include "link/result_codes.h"

namespace corvane {

// An empty folder is filled in from RuntimeFolder. QLibrary is given the bare name dksrtkn and
// adds the platform's prefix and suffix itself.
ReaderLibrary::ReaderLibrary(QString folder) {
    if (folder.isEmpty())
        folder = RuntimeFolder(QStringLiteral("libdksrtkn.so"), RuntimeFileKind::Library);
    library_.setFileName(QDir(folder).filePath(QStringLiteral("dksrtkn")));
}

// Loading is tried only once. After a failure, later calls return false without retrying, and
// error_ keeps the first reason.
bool ReaderLibrary::load() {
    if (tried_) return loaded();
    tried_ = true;
    if (!library_.load()) {
        error_ = library_.errorString();
        return false;
    }
    auto open = reinterpret_cast<OpenFn>(library_.resolve("DkOpenSerial"));
    auto inserted = reinterpret_cast<HandleFn>(library_.resolve("DkIsKeyInserted"));
    auto read = reinterpret_cast<ReadFn>(library_.resolve("DkReadSerial"));
    auto write = reinterpret_cast<WriteFn>(library_.resolve("DkWriteSerial"));
    auto close = reinterpret_cast<HandleFn>(library_.resolve("DkCloseSerial"));
    // All five reader calls are required. If any one is missing, the library is unloaded and no
    // member is set, so loaded() stays false.
    if (!open || !inserted || !read || !write || !close) {
        error_ = QStringLiteral("%1 lacks one of the reader calls").arg(library_.fileName());
        library_.unload();
        return false;
    }
    open_ = open;
    inserted_ = inserted;
    read_ = read;
    write_ = write;
    close_ = close;
    // DkSetPortPath may be missing and stay null; it plays no part in loaded().
    setPath_ = reinterpret_cast<PathFn>(library_.resolve("DkSetPortPath"));
    return true;
}

std::int32_t ReaderLibrary::DkOpenSerial(std::int32_t port, std::int32_t& handle) {
    // The handle is zeroed first, so a caller never keeps an old value when loading fails.
    handle = 0;
    if (!load()) return kResultNoCommunications;
    return open_(port, &handle);
}

std::int32_t ReaderLibrary::DkIsKeyInserted(std::int32_t handle) {
    // These calls use loaded() rather than load(), so they never load the library themselves.
    // Until load() has succeeded, they give No Communications.
    return loaded() ? inserted_(handle) : kResultNoCommunications;
}

std::int32_t ReaderLibrary::DkReadSerial(std::int32_t handle, char* buffer, std::int32_t length,
                                         std::int32_t flags) {
    return loaded() ? read_(handle, buffer, length, flags) : kResultNoCommunications;
}

std::int32_t ReaderLibrary::DkWriteSerial(std::int32_t handle, const char* buffer,
                                          std::int32_t length, std::int32_t flags) {
    return loaded() ? write_(handle, buffer, length, flags) : kResultNoCommunications;
}

std::int32_t ReaderLibrary::DkCloseSerial(std::int32_t handle) {
    // With no library loaded, closing returns 0 rather than a failure.
    return loaded() ? close_(handle) : kResultOk;
}

bool ReaderLibrary::DkSetPortPath(std::int32_t port, const QString& path) {
    if (!load() || setPath_ == nullptr) return false;
    const QByteArray local = QFile::encodeName(path);
    // The path is passed in the system's file-name encoding. The library's 0 means success.
    return setPath_(port, local.constData()) == 0;
}

namespace {

// Runs a blocking library call on a worker thread and processes events until it returns.
template <typename Call>
std::int32_t RunBesideEventLoop(Call call) {
    // done is atomic because the worker sets it while this thread reads it in the wait condition.
    // result is a plain value, read only after the join.
    std::atomic<bool> done{false};
    std::int32_t result = 0;
    QObject wakeContext;
    std::thread worker([&] {
        result = call();
        done = true;
        // The call is queued on wakeContext, which lives on the calling thread, so WakeWaiters
        // runs in the thread that is waiting rather than on the worker.
        QMetaObject::invokeMethod(
            &wakeContext, [] { events::WakeWaiters(); }, Qt::QueuedConnection);
    });
    // The short limit only guards against a missed wake-up; the call itself sets the pace.
    while (!events::WaitUntil([&] { return done.load(); }, 50)) {
    }
    // The join waits until the worker has finished queuing its wake-up on wakeContext, before that
    // object and the captured locals go out of scope.
    worker.join();
    return result;
}

}  // namespace

ReaderDevice::~ReaderDevice() {
    close();
}

std::int32_t ReaderDevice::open(const PortAddress& address) {
    // Any earlier handle is closed first, so one ReaderDevice holds at most one handle.
    close();
    if (!library_.load()) return kResultNoCommunications;
    // The path is set before the open so that the number names that device. The result of
    // DkSetPortPath is not checked.
    if (!address.path.empty())
        library_.DkSetPortPath(address.number, QString::fromStdString(address.path));
    std::int32_t handle = 0;
    const int port = address.number;
    const std::int32_t result =
        RunBesideEventLoop([&] { return library_.DkOpenSerial(port, handle); });
    // A failed open leaves handle_ at 0, which connected() reports as not connected.
    handle_ = result == kResultOk ? handle : 0;
    return result;
}

void ReaderDevice::close() {
    // The result of the library's close is not looked at; handle_ is cleared either way.
    if (handle_ != 0) library_.DkCloseSerial(handle_);
    handle_ = 0;
}

std::int32_t ReaderDevice::isKeyInserted() {
    // The worker gets its own copy: a handler run during the wait may close the reader.
    const std::int32_t handle = handle_;
    if (handle == 0) return kResultNoCommunications;
    return RunBesideEventLoop([&] { return library_.DkIsKeyInserted(handle); });
}

std::int32_t ReaderDevice::readKey(KeyImage& image) {
    // A missing key or a failed presence poll ends the read with that result, before any data is
    // asked for.
    const std::int32_t presence = isKeyInserted();
    if (presence != kResultOk) return presence;
    const std::int32_t handle = handle_;
    // The bytes land in a local buffer and are copied into image only when the call returns 0. The
    // buffer outlives the worker because RunBesideEventLoop joins it before returning.
    std::array<char, kKeySize> buffer{};
    const std::int32_t result = RunBesideEventLoop([&] {
        return library_.DkReadSerial(handle, buffer.data(), static_cast<std::int32_t>(kKeySize), 0);
    });
    if (result == kResultOk) {
        for (std::size_t i = 0; i < kKeySize; ++i) image[i] = static_cast<std::uint8_t>(buffer[i]);
    }
    return result;
}

std::int32_t ReaderDevice::writeKey(const KeyImage& image) {
    // Taken before the presence check, whose wait runs event handlers that may change image.
    std::array<char, kKeySize> buffer{};
    for (std::size_t i = 0; i < kKeySize; ++i) buffer[i] = static_cast<char>(image[i]);
    const std::int32_t presence = isKeyInserted();
    if (presence != kResultOk) return presence;
    const std::int32_t handle = handle_;
    return RunBesideEventLoop([&] {
        return library_.DkWriteSerial(handle, buffer.data(), static_cast<std::int32_t>(kKeySize),
                                      0);
    });
}

}  // namespace corvane
