// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the fuzz targets: taking choices and a key image from the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "keyimage/key_image.h"

namespace corvane::fuzz {

// Reads the input front to back; past its end every byte is 0.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool flag() { return (byte() & 1) != 0; }
    // The next kKeySize bytes (zero-padded) as an image.
    KeyImage image() {
        KeyImage image{};
        const std::size_t n = std::min(kKeySize, size_ - std::min(pos_, size_));
        if (n > 0) std::copy(data_ + pos_, data_ + pos_ + n, image.begin());
        pos_ += n;
        return image;
    }
    const std::uint8_t* rest() const { return data_ + std::min(pos_, size_); }
    std::size_t restSize() const { return size_ - std::min(pos_, size_); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// What a target is doing, named in the message when a property breaks.
inline const char* gContext = "";

// Stops the run the way a sanitizer would, so that a broken property is a finding.
inline void Require(bool condition, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "property broken at %s:%d (%s)\n", file, line, gContext);
    __builtin_trap();
}

}  // namespace corvane::fuzz
