// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "keyimage/key_layout.h"
#include "params/byte_map.h"

namespace corvane {
namespace {

bool InAny(auto fields, std::size_t offset) {
    for (const ByteRange& r : fields)
        if (r.contains(offset)) return true;
    return false;
}

// The forms are built from the layout, but by joining fields: a join that swallows a gap or
// an identification byte, or a field that no form covers, shows up here.
TEST(KeyLayout, FormsOwnExactlyTheParameterFields) {
    for (Family family : {Family::Vtr, Family::Vtr2, Family::Rpn}) {
        const KeyLayout& layout = KeyLayoutOf(family);
        for (std::size_t offset = 0; offset < kKeySize; ++offset) {
            const bool owned = FormOwning(family, offset) != nullptr;
            EXPECT_EQ(owned, InAny(layout.parameterFields(), offset))
                << FamilyName(family) << " offset " << offset;
            if (owned) {
                EXPECT_FALSE(InAny(layout.identificationFields(), offset))
                    << FamilyName(family) << " offset " << offset;
            }
        }
    }
}

}  // namespace
}  // namespace corvane
