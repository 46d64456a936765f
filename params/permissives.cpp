// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/permissives.h"

#include <utility>

namespace corvane {

namespace {

// The assertions fix the triangle's end: PermissivePairIndex(31, 32) is 495, and 495 / 8 = 61, so
// the last pair lies at kFirst + 61, the layout's last byte for both Vtr and Vtr2.
constexpr std::size_t kFirst = kVtrLayout.permissives.first;
static_assert(kVtr2Layout.permissives.first == kFirst);
static_assert(kFirst + PermissivePairIndex(31, 32) / 8 == kVtrLayout.permissives.last &&
              kVtrLayout.permissives.last == kVtr2Layout.permissives.last);
constexpr int kRpnRows = 17;
constexpr int kRpnChannels = 18;

// Partners above row r among 18 channels.
constexpr ChannelSet RpnRowMask(int r) {
    // For example, r = 3 keeps channels 4 to 18, the only channels that can pair with channel 3 as
    // its higher partner.
    return FirstChannels(kRpnChannels) & ~FirstChannels(r);
}

// Rpn row r (channel r, from 1) is the set of its partner channels.
constexpr std::size_t RpnRowFirst(int r) {
    return kRpnLayout.setAt(kRpnLayout.permissives, r - 1);
}
// The set that would follow row 17 starts one byte past the range, so rows 1 to 17 fill the Rpn
// permissive range exactly.
static_assert(RpnRowFirst(kRpnRows + 1) == kRpnLayout.permissives.last + 1);

// Pair k is bit k % 8 of byte kFirst + k / 8; for example, k = 495 is bit 7 of byte kFirst + 61.
bool TriangleBit(const KeyImage& image, int k) {
    return (image[kFirst + k / 8] >> (k % 8)) & 1;
}

}  // namespace

// Argument order does not matter. A channel below 1, above the model's channel count, or paired
// with itself gives false. Only partners of the lower channel are consulted, so bits at or below a
// row's own channel are never reported.
bool Permissives::permissive(int a, int b) const {
    if (a > b) std::swap(a, b);
    if (a < 1 || b > channels || a == b) return false;
    return HasChannel(partners[a], b);
}

// An invalid pair is ignored silently, using the same checks as permissive().
void Permissives::set(int a, int b, bool on) {
    if (a > b) std::swap(a, b);
    if (a < 1 || b > channels || a == b) return;
    partners[a] = WithChannel(partners[a], b, on);
}

Permissives DecodePermissives(const KeyImage& image, Family family) {
    Permissives m;
    if (family == Family::Rpn) {
        m.channels = kRpnChannels;
        // Rpn rows are copied unmasked, so stray bits stay in the model until encoding masks them.
        for (int r = 1; r <= kRpnRows; ++r)
            m.partners[r] = ReadChannelSet(image, RpnRowFirst(r), 3, kRpnChannels);
        return m;
    }
    for (int a = 1; a < 32; ++a)
        for (int b = a + 1; b <= 32; ++b)
            if (TriangleBit(image, PermissivePairIndex(a, b))) m.set(a, b, true);
    return m;
}

// Each pair's bit is set or cleared on its own, so bits of rows outside firstRow to lastRow that
// share a byte are kept. For example, row 16 ends at pair index 375 (byte 46) and row 17 starts at
// 376 (byte 47), so the two halves never share a byte.
void EncodePermissiveRows(const Permissives& model, int firstRow, int lastRow, KeyImage& image) {
    // Rows are contiguous runs of bits; clear the run, then set the pairs.
    for (int a = firstRow; a <= lastRow && a < 32; ++a) {
        for (int b = a + 1; b <= 32; ++b) {
            const int k = PermissivePairIndex(a, b);
            auto& byte = image[kFirst + k / 8];
            const auto bit = static_cast<std::uint8_t>(1u << (k % 8));
            byte = model.permissive(a, b) ? static_cast<std::uint8_t>(byte | bit)
                                          : static_cast<std::uint8_t>(byte & ~bit);
        }
    }
}

void EncodePermissives(const Permissives& model, Family family, KeyImage& image) {
    if (family == Family::Rpn) {
        // Each row is masked with RpnRowMask before writing, so bits at or below the row's channel
        // and spare bits are written 0.
        for (int r = 1; r <= kRpnRows; ++r)
            WriteChannelSet(image, RpnRowFirst(r), 3, kRpnChannels,
                            model.partners[r] & RpnRowMask(r));
        return;
    }
    EncodePermissiveRows(model, 1, 31, image);
}

Permissives DefaultPermissives(Family family) {
    Permissives m;
    // Only the channel count depends on the family; partners stay all zero.
    m.channels = family == Family::Rpn ? kRpnChannels : 32;
    return m;
}

bool CheckMatrix(KeyImage& image) {
    bool changed = false;
    for (int r = 1; r <= kRpnRows; ++r) {
        const std::size_t first = RpnRowFirst(r);
        // All 24 bits of the row are read, so the spare bits of the third byte are compared too.
        // Writing back with 18 channels clears those spare bits.
        const ChannelSet stored = ReadChannelSet(image, first, 3, 24);
        const ChannelSet kept = stored & RpnRowMask(r);
        if (kept != stored) changed = true;
        WriteChannelSet(image, first, 3, kRpnChannels, kept);
    }
    // The check value is recomputed even when no bit changed.
    SetBufferCRC(image);
    return changed;
}

}  // namespace corvane
