#pragma once

#include "engine/data/Json.h"

#include <string>

namespace engine {

/// Where an object came from when a file placed it as a nested prefab;
/// saving writes the entry back instead of the expanded hierarchy.
struct PrefabLink {
  std::string path;
  Json overrides = Json::object();
};

}  // namespace engine
