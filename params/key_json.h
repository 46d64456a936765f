#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/key_model.h"

namespace corvane {

// The key text format (docs/key-format.md): one JSON object per key, every category decoded,
// versioned by "schema" and "schemaVersion".
inline constexpr std::string_view kKeyJsonSchema = "corvane-key";
inline constexpr int kKeyJsonSchemaVersion = 1;

// The JSON text of a model, indented, ending in a line feed.
std::string KeyModelToJson(const KeyModel& model);

struct KeyJsonRead {
    std::optional<KeyModel> model;  // set only when nothing was refused
    // One line per refusal: "path: what is wrong; allowed: what would do".
    std::vector<std::string> errors;
};

// Reads a JSON text written for a family. Unknown fields, missing fields, wrong types and
// values the key cannot hold are refused, each with the field's path and the allowed range.
KeyJsonRead KeyModelFromJson(std::string_view text, Family family);

}  // namespace corvane
