#pragma once

#include "engine/scene/Component.h"

namespace NewGame {

/// Marks an object of the interface as an input area; it has no behaviour of its own.
class UserInputReceiver : public engine::Component {
  NG_OBJECT(UserInputReceiver, engine::Component)
};

}  // namespace NewGame
