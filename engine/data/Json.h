#pragma once

#include "engine/data/JsonFwd.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Writes JSON the way our data files are laid out: two-space indentation,
/// arrays of plain numbers, strings or booleans on one line, a final newline.
std::string DumpJson(const Json& value);

/// A float as JSON, written with the fewest digits that read back to the same float.
Json FloatToJson(float value);

/// Deeper than any file of ours nests; deeper documents are refused before they are built,
/// since walking them recursively would overflow the stack.
inline constexpr int kMaxJsonDepth = 200;

/// How deeply the arrays and objects of `text` nest, counted up to `limit` + 1 at most.
int JsonNestingDepth(std::string_view text, int limit);

/// Parses text; on failure returns nothing and says why in `error`.
std::optional<Json> TryParseJson(const std::string& text, int maxDepth, std::string& error);

/// Parses text; on failure (damaged text, or nesting deeper than `maxDepth`) logs a warning
/// naming `where` and returns nothing.
std::optional<Json> ParseJson(const std::string& text, const std::string& where, int maxDepth = kMaxJsonDepth);

}  // namespace engine
