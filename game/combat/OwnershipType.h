#pragma once

#include <cstdint>

namespace NewGame {

/// The side of a fighter or a weapon. Sides are only compared for equality, so a `None` weapon
/// hits every fighter and a `None` fighter is hit by every weapon that is not `None`.
enum class OwnershipType : int32_t {
  Player = 0,
  Enemy = 1,
  None = 2,
};

}  // namespace NewGame
