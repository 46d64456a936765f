// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "keyimage/key_image.h"

namespace corvane {

// The family's default image with its check value set; all zero but the check value when
// no target is chosen (model 0).
KeyImage MakeDefaultBuffer(int targetModel, int targetType);

// The byte part of a new buffer. With wizard false the whole default image is copied. With
// wizard true only what the setup wizard starts from is reset: the format version, the
// family's category sets that the wizard does not derive, and the unused bytes (Rpn also the
// model and variant bytes); permissive pairs and unit data stay as they are.
void NewBuffer(KeyImage& keyBuffer, const KeyImage& defaultBuffer, int targetModel, bool wizard);

}  // namespace corvane
