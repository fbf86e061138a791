#include "kit/cpitest/CpiTestKitLauncher.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/Prefab.h"
#include "engine/data/TypeRegistry.h"
#include "kit/cpitest/AdjustWrapper.h"
#include "kit/cpitest/CpiTestKit.h"

namespace Vantor::HyperCasual {

NG_REGISTER(CpiTestKitLauncher)

void CpiTestKitLauncher::Start() {
  // A disabled or inactive kit is still the scene's kit: a second one would report every event twice.
  if (!scene().FindAll<CpiTestKit>(true).empty()) return;
  auto prefab = engine().resources().Load<engine::Prefab>(kKitTemplatePath);
  const AdjustWrapper* wrapper = prefab ? prefab->rootComponent<AdjustWrapper>() : nullptr;
  if (!wrapper) {
    engine::Log::Warning(fmt::format("[CpiTestKitLauncher] {}: the kit template {}.json is missing or has no "
                                     "AdjustWrapper at its root; no kit is launched",
                                     object().HierarchyPath(), kKitTemplatePath));
    return;
  }
  // The engine runs one scene for the whole process, so the copy lives as long as the run.
  scene().Instantiate(*wrapper);
}

}  // namespace Vantor::HyperCasual
