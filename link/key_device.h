// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "keyimage/key_image.h"

namespace corvane {

// Where a device is reached: a port number (through the port mapping, or the reader
// library's own numbering) and, when known, the device path it stands for.
struct PortAddress {
    int number = 0;
    std::string path;
};

// The handful of operations both device paths offer: the USB programming tool and the serial
// key reader. Every operation returns a result code (0 success, see Datakey_Error_decode).
class KeyDevice {
  public:
    virtual ~KeyDevice() = default;

    // Opens the port and checks that the device answers on it; 0 when it does.
    virtual std::int32_t open(const PortAddress& address) = 0;
    virtual void close() = 0;
    // True while the port is open and the device answered (the programmer is connected).
    virtual bool connected() const = 0;

    // 0 a key is inserted, 7 no key, anything else the device gave no usable answer.
    virtual std::int32_t isKeyInserted() = 0;
    // Fills the image; after a failure the blocks read before it may already be stored.
    virtual std::int32_t readKey(KeyImage& image) = 0;
    // Sends the image as it is (the caller stores the check value first).
    virtual std::int32_t writeKey(const KeyImage& image) = 0;
};

}  // namespace corvane
