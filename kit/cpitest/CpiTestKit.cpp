#include "kit/cpitest/CpiTestKit.h"

#include "engine/app/Engine.h"
#include "engine/data/TypeRegistry.h"

namespace Vantor::HyperCasual {

NG_REGISTER(CpiTestKit)

void CpiTestKit::OnLevelStart() {}

void CpiTestKit::OnLevelEnd(bool justLooped) {
  // The program's --levels N ends a run after N of these notifications.
  engine().Notify("LevelEnd");
}

}  // namespace Vantor::HyperCasual
