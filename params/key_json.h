// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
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

// Lists and objects nest at most this deep; a key nests four levels.
inline constexpr int kKeyJsonMaxDepth = 8;
// Refusals listed at most; a last line counts the rest.
inline constexpr std::size_t kKeyJsonMaxProblems = 20;

struct KeyJsonRead {
    std::optional<KeyModel> model;  // set only when nothing was refused
    // One line per refusal: "path: what is wrong; allowed: what would do". At most
    // kKeyJsonMaxProblems of them, then one line "and N more problems".
    std::vector<std::string> errors;
    // What is read but worth a word, e.g. a format version of another family.
    std::vector<std::string> warnings;
};

// Reads a JSON text written for a family. Text that is not one JSON document (a syntax
// error, a NUL byte, anything but white space after it, a duplicate field, lists or objects
// nested deeper than kKeyJsonMaxDepth, a number too large) is refused before any field is
// looked at; unknown fields, missing fields, wrong types and values the key cannot hold are
// refused, each with the field's path and the allowed range. Time and memory grow linearly
// with the text; nothing recurses with its depth.
KeyJsonRead KeyModelFromJson(std::string_view text, Family family);

}  // namespace corvane
