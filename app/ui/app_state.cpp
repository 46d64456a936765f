// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/app_state.h"

#include <algorithm>

namespace corvane {

AppState::AppState(QObject* parent) : QObject(parent) {}

void AppState::setKeyBuffer(const KeyImage& image) {
    // Emits imageChanged even when the bytes are the same, and leaves every flag as it is.
    keyBuffer_ = image;
    emit imageChanged();
}

void AppState::saveFormBytes(std::size_t offset, std::span<const std::uint8_t> bytes) {
    // An offset past the image writes nothing; otherwise the bytes are cut to fit. With a 100-byte
    // image, offset 90 and 20 bytes, 10 are copied.
    if (offset >= keyBuffer_.size()) return;
    const std::size_t count = std::min(bytes.size(), keyBuffer_.size() - offset);
    std::copy_n(bytes.begin(), count, keyBuffer_.begin() + static_cast<std::ptrdiff_t>(offset));
    // Runs after the copy so that it sees the new bytes.
    SetBufferCRC(keyBuffer_);
    bufferModified_ = true;
    parameterCheckDone_ = false;
    emit imageChanged();
    emit stateChanged();
}

void AppState::setDefaultBuffer(const KeyImage& image) {
    // No signal is sent for the default image.
    defaultBuffer_ = image;
}

void AppState::setBufferModified(bool modified) {
    // An unchanged value sends no signal, here and in the three setters below.
    if (bufferModified_ == modified) return;
    bufferModified_ = modified;
    emit stateChanged();
}

void AppState::setParameterCheckDone(bool done) {
    if (parameterCheckDone_ == done) return;
    parameterCheckDone_ = done;
    emit stateChanged();
}

void AppState::setKeyFileName(const QString& name) {
    if (keyFileName_ == name) return;
    keyFileName_ = name;
    emit stateChanged();
}

void AppState::setAppBufferValid(bool valid) {
    if (appBufferValid_ == valid) return;
    appBufferValid_ = valid;
    emit stateChanged();
}

}  // namespace corvane
