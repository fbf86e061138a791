/*
 * Adapts the view to narrow screens and turns pixel positions into screen fractions. Both helpers
 * read the size from the current engine's screen, so an engine must exist when they are called.
 */
#include "game/ui/ScreenUtility.h"

#include "engine/app/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasScaler.h"

namespace NewGame {

void ScreenUtility::AdjustCameraAndCanvasScaler(engine::Camera* camera, engine::CanvasScaler* canvasScaler) {
  const engine::Screen& screen = engine::Deref(engine::Engine::Current()).screen();
  const float aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
  // On a 1080 x 1920 screen the aspect is 0.5625, so a field of view of 60 becomes about 85.3. The
  // current value is scaled, so a second call would widen it again.
  if (!(aspect < baseScreenRatio)) return;
  if (camera) camera->SetFieldOfView(camera->fieldOfView() * baseScreenRatio / aspect);
  if (canvasScaler) canvasScaler->SetMatchWidthOrHeight(0);
}

engine::Vector2 ScreenUtility::GetNormalizedScreenPosition(engine::Vector2 screenPosition) {
  const engine::Screen& screen = engine::Deref(engine::Engine::Current()).screen();
  return {screenPosition.x / static_cast<float>(screen.width), screenPosition.y / static_cast<float>(screen.height)};
}

}  // namespace NewGame
