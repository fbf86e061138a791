#pragma once

#include "engine/data/JsonFwd.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

/// Writes JSON the way our data files are laid out: two-space indentation,
/// arrays of plain numbers, strings or booleans on one line, a final newline.
std::string DumpJson(const Json& value);

/// A float as JSON, written with the fewest digits that read back to the same float.
Json FloatToJson(float value);

/// Parses text; on failure logs a warning naming `where` and returns nothing.
std::optional<Json> ParseJson(const std::string& text, const std::string& where);

}  // namespace engine
