/*
 * Turns JSON values into laid-out text and text back into values. Writing recurses through the
 * value and appends to one string. Parsing first scans the raw text for its nesting depth, so that
 * a document nested too deeply is refused before the library builds it.
 */
#include "engine/data/Json.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <charconv>

namespace engine {
namespace {

bool IsFlat(const Json& array) {
  for (auto& item : array)
    if (item.is_object() || item.is_array()) return false;
  return true;
}

// The caller has already written the indentation or key before the value, so only later lines are
// padded. {"a":[1,2],"b":{}} takes four lines: the braces, and one for each key.
void Dump(const Json& value, std::string& out, int indent) {
  auto pad = [&](int n) { out.append(static_cast<size_t>(n) * 2, ' '); };
  if (value.is_object()) {
    if (value.empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ",\n";
      first = false;
      pad(indent + 1);
      // Dumping the key as a JSON string adds the quotes and escapes.
      out += Json(it.key()).dump();
      out += ": ";
      Dump(it.value(), out, indent + 1);
    }
    out += "\n";
    pad(indent);
    out += "}";
  } else if (value.is_array()) {
    if (value.empty()) {
      out += "[]";
    } else if (IsFlat(value)) {
      out += "[";
      for (size_t i = 0; i < value.size(); ++i) {
        if (i) out += ", ";
        out += value[i].dump();
      }
      out += "]";
    } else {
      out += "[\n";
      for (size_t i = 0; i < value.size(); ++i) {
        if (i) out += ",\n";
        pad(indent + 1);
        Dump(value[i], out, indent + 1);
      }
      out += "\n";
      pad(indent);
      out += "]";
    }
  } else {
    out += value.dump();
  }
}

}  // namespace

std::string DumpJson(const Json& value) {
  std::string out;
  Dump(value, out, 0);
  out += "\n";
  return out;
}

Json FloatToJson(float value) {
  // Shortest float digits, then read as double, so 0.1f is written "0.1".
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return static_cast<double>(value);
  double asDouble = 0;
  // The double nearest to the short digits prints as those digits again, which the widened float
  // would not.
  std::from_chars(buffer, end, asDouble);
  return asDouble;
}

int JsonNestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string and expose brackets inside
      // it.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // Stops at the first level too many: "[[[1]]]" with a limit of 1 returns 2.
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// `error` is set only on failure. Brackets that don't match pass the depth scan and fail in the
// parse.
std::optional<Json> TryParseJson(const std::string& text, int maxDepth, std::string& error) {
  if (JsonNestingDepth(text, maxDepth) > maxDepth) {
    error = fmt::format("nested deeper than {} levels", maxDepth);
    return std::nullopt;
  }
  try {
    return Json::parse(text);
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
}

std::optional<Json> ParseJson(const std::string& text, const std::string& where, int maxDepth) {
  std::string error;
  auto json = TryParseJson(text, maxDepth, error);
  if (!json) Log::Warning(fmt::format("{}: damaged JSON ({})", where, error));
  return json;
}

}  // namespace engine
