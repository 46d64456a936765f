// SPDX-License-Identifier: GPL-3.0-or-later
// A reader library that lacks most calls, to check that the program refuses it cleanly.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t DkOpenSerial(std::int32_t,
                                                                            std::int32_t* handle) {
    *handle = 1;
    return 0;
}
