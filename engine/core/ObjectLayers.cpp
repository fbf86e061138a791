/*
 * Keeps one process-wide table of layer names, indexed by layer number, which the lookups read and
 * SetName and Reset change in place.
 */
#include "engine/core/ObjectLayers.h"

namespace engine {
namespace {

std::array<std::string, Layers::Count> DefaultNames() {
  std::array<std::string, Layers::Count> names;
  names[0] = "Default";
  names[1] = "TransparentFX";
  names[2] = "Ignore Raycast";
  names[4] = "Water";
  names[5] = "UI";
  names[8] = "RagdollPhysics";
  names[9] = "HorsePhysics";
  names[10] = "Weapon";
  names[11] = "Ground";
  names[12] = "Props";
  return names;
}

// Built on the first call, so static initialisers in other files can use it.
std::array<std::string, Layers::Count>& Names() {
  static std::array<std::string, Layers::Count> names = DefaultNames();
  return names;
}

}  // namespace

int Layers::NameToLayer(std::string_view name) {
  // Unnamed slots hold empty strings, so with the built-in names an empty name would otherwise
  // match layer 3.
  if (name.empty()) return -1;
  for (int i = 0; i < Count; ++i)
    if (Names()[static_cast<size_t>(i)] == name) return i;
  return -1;
}

// The reference points into the table, so a later SetName or Reset changes the text it shows.
const std::string& Layers::LayerToName(int layer) {
  static const std::string none;
  return layer >= 0 && layer < Count ? Names()[static_cast<size_t>(layer)] : none;
}

void Layers::SetName(int layer, std::string name) {
  if (layer >= 0 && layer < Count) Names()[static_cast<size_t>(layer)] = std::move(name);
}

void Layers::Reset() { Names() = DefaultNames(); }

}  // namespace engine
