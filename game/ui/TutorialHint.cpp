#include "game/ui/TutorialHint.h"

#include "engine/app/Engine.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Joystick.h"
#include "engine/scene/Scene.h"
#include "game/loop/GameManager.h"
#include "game/loop/GameSettings.h"
#include "game/loop/Main.h"

namespace NewGame {

NG_REGISTER(TutorialHint)

void TutorialHint::Update() {
  if (state == State::Done || !gameManager || !hand) return;
  if (state == State::Waiting) {
    if (!gameManager->CurrentLevel()) return;
    // In record mode the hand is the finger's cursor, so it shows no hint of its own.
    if (gameManager->PlayData().levelIndex != 0 || Main::GameSettings().RecordMode()) {
      Finish();
      return;
    }
    Show();
  }
  // Only the first level: a retry or the next level ends the hint too.
  if (PlayerActed() || gameManager->CurrentLevel() != shownOn.get()) Finish();
}

bool TutorialHint::PlayerActed() const {
  const engine::Input& input = engine().input();
  for (const engine::PointerEvent& event : input.pointerEvents())
    if (event.phase == engine::PointerEvent::Phase::Down) return true;
  for (auto [key, pressed] : input.keyChanges())
    if (pressed && key != engine::Key::Unknown && key != engine::Key::LeftShift) return true;
  // A stick moved by other means (the bot) counts too. Read from the scene's registry: this runs every frame.
  const auto& sticks = scene().Registered<engine::Joystick>();
  return !sticks.empty() && static_cast<const engine::Joystick*>(sticks.front())->rawInput() != engine::Vector2::zero();
}

void TutorialHint::Show() {
  state = State::Showing;
  shownOn = gameManager->CurrentLevel();
  // A drag across the middle of the screen, between the rider (framed low) and the enemies, inside the
  // area where the stick takes presses.
  const engine::Screen& screen = engine().screen();
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  hand->PlayDrag({w * 0.3f, h * 0.44f}, {w * 0.66f, h * 0.5f});
  if (hint) hint->SetActive(true);
}

void TutorialHint::Finish() {
  if (state == State::Showing) {
    hand->Stop();
    if (hint) hint->SetActive(false);
  }
  state = State::Done;
}

}  // namespace NewGame
