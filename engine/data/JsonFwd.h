#pragma once

// Headers name the JSON type through this one; only sources that build or read JSON
// include engine/data/Json.h, since the full library costs about a second per file.
#include <nlohmann/json_fwd.hpp>

namespace engine {

/// Every file the engine reads or writes keeps its keys in file order.
using Json = nlohmann::ordered_json;

}  // namespace engine
