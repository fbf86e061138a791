/*
 * Gives UI tests a canvas inside a running test engine, plus helpers to place elements by pixel
 * and to send pointer events. Scenes derive from CanvasScene and add their own members, which are
 * built after the engine and the canvas. Pushed events only wait in the input's queue, so a test
 * must step a frame before it looks for their effect.
 */
#pragma once

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestEngine.h"

#include <memory>
#include <string>

namespace shell_ui_testing {

/// A running scene with a screen-space canvas over a 1080 x 1920 screen.
struct CanvasScene {
  testing_support::TestEngine t;
  // Its initialiser calls a member function that uses t, so t must stay declared above it.
  engine::SceneObject& canvas = MakeCanvas();

  engine::SceneObject& MakeCanvas() {
    auto& object = t.scene().CreateObject("Canvas");
    object.AddComponent<engine::RectTransform>();
    object.AddComponent<engine::Canvas>();
    object.AddComponent<engine::GraphicRaycaster>();
    return object;
  }

  engine::SceneObject& AddElement(const std::string& name, engine::Vector2 centre, engine::Vector2 size) {
    auto& object = t.scene().CreateObject(name, &canvas.transform());
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.SetSizeDelta(size);
    rect.SetPosition({centre.x, centre.y, 0});
    return object;
  }

  // Events pushed before the same frame are delivered in the order pushed; the default id makes
  // them belong to one pointer.
  void Push(engine::PointerEvent::Phase phase, engine::Vector2 position, int id = 0) {
    t.engine().input().PushPointer({id, phase, position});
  }
};

inline std::shared_ptr<engine::Sprite> MakeSprite(const std::string& name, float width, float height) {
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->SetPath("Sprites/" + name);
  sprite->width = width;
  sprite->height = height;
  return sprite;
}

}  // namespace shell_ui_testing
