#pragma once

#include "game/combat/FighterBase.h"

namespace combat_testing {

/// The smallest concrete fighter: the base behaviour and nothing else.
class TestFighter : public NewGame::FighterBase {
  NG_OBJECT(TestFighter, NewGame::FighterBase)
};

}  // namespace combat_testing
