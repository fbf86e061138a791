#pragma once

#include "game/combat/MeleeWeaponBase.h"

namespace NewGame {

/// The rider's hammer: a melee weapon with the base defaults.
class MeleeWeapon_Hammer : public MeleeWeaponBase {
  NG_OBJECT(MeleeWeapon_Hammer, MeleeWeaponBase)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
  }
};

}  // namespace NewGame
