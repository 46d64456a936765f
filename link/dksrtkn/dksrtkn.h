// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef DKSRTKN_H
#define DKSRTKN_H

/* The serial key reader library. Every argument and result is a 32-bit integer; results are
   0 for success or a key transfer result code (7: no key inserted). */

#include <stdint.h>

#define DKSRTKN_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the reader on port number `port`; fills *handle and returns 0 when a reader answers. */
DKSRTKN_API int32_t DkOpenSerial(int32_t port, int32_t* handle);
/* 0 a key is inserted, 7 no key, other values a failure. */
DKSRTKN_API int32_t DkIsKeyInserted(int32_t handle);
/* Reads the whole key into buffer (length 512); `flags` is reserved and must be 0. */
DKSRTKN_API int32_t DkReadSerial(int32_t handle, char* buffer, int32_t length, int32_t flags);
/* Writes buffer (length 512) to the key; `flags` is reserved and must be 0. */
DKSRTKN_API int32_t DkWriteSerial(int32_t handle, const char* buffer, int32_t length,
                                  int32_t flags);
/* Closes the reader; a handle of 0 is accepted and does nothing. */
DKSRTKN_API int32_t DkCloseSerial(int32_t handle);

/* Optional: the device port number `port` stands for. Without it port n is /dev/ttyS<n-1>. */
DKSRTKN_API int32_t DkSetPortPath(int32_t port, const char* path);

#ifdef __cplusplus
}
#endif

#endif
