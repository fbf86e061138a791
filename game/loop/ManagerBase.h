#pragma once

#include "engine/scene/Component.h"

namespace NewGame {

/// A common base for the game's managers; it has no members of its own yet.
class ManagerBase : public engine::Component {
  NG_OBJECT(ManagerBase, engine::Component)
  ~ManagerBase() override = 0;
};

inline ManagerBase::~ManagerBase() = default;

}  // namespace NewGame
