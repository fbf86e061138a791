#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/ui/Image.h"
#include "game/effects/EffectControl.h"
#include "game/loop/Level.h"
#include "game/loop/LevelTable.h"
#include "game/loop/PlayData.h"
#include "game/ui/TutorialHand.h"
#include "game/ui/UIControl.h"
#include "game/ui/UserInput.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace NewGame {

/// Runs the game: an endless cycle that places the level at the saved index, watches its state once a
/// frame, shows the level-complete or level-failed overlay, then advances the index (after a
/// completion) or keeps it (after a failure or a retry). It also relays pointer events to level
/// content through three replaceable actions, which are cleared before every level.
class GameManager : public engine::Component, public UserInput::IReceiver {
  NG_OBJECT(GameManager, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("levelContainer", levelContainer);
    v("hand", hand);
    v("retryButton", retryButton);
    v("effectControl", effectControl);
    v("uiControl", uiControl);
    v("developLevelTable", developLevelTable);
    v("useEditorLevel", useEditorLevel);
    v("editorLevel", editorLevel);
  }

  // CONFIGURATION PROPERTIES FOLLOW
  /// Each level instance is placed under it.
  engine::Ref<engine::Transform> levelContainer;
  /// The cursor that follows the finger in record mode.
  engine::Ref<NewGame::TutorialHand> hand;
  /// Made fully transparent in record mode.
  engine::Ref<engine::Image> retryButton;
  engine::Ref<NewGame::EffectControl> effectControl;
  engine::Ref<NewGame::UIControl> uiControl;
  /// The table set in the scene; it becomes the table the loop reads.
  std::shared_ptr<NewGame::LevelTable> developLevelTable;
  /// Development Support: kept for the scene's sake; the loop always takes its level from the table.
  bool useEditorLevel = false;
  engine::Ref<NewGame::Level> editorLevel;

  /// Receivers of the pointer's screen position (pixels, z = 0) for level content; cleared before every level.
  std::function<void(engine::Vector3)> OnPointerDownAction;
  std::function<void(engine::Vector3)> OnPointerUpAction;
  std::function<void(engine::Vector3)> OnDragAction;

  const NewGame::PlayData& PlayData() const { return playData; }
  NewGame::EffectControl* EffectControl() const { return effectControl.get(); }
  NewGame::UIControl* UIControl() const { return uiControl.get(); }
  const std::shared_ptr<NewGame::LevelTable>& CurrentLevelTable() const { return currentLevelTable; }
  /// The level instance in play; null before the first level.
  NewGame::Level* CurrentLevel() const { return currentLevel.get(); }

  /// Free copies each effect pool holds as a level starts, at the least.
  static constexpr int32_t kEffectsFreeAtLevelStart = 10;

  /// The level loop; Main runs it once. It ends only on an error (no level to load).
  engine::Routine StartGame();
  /// Rebuilds the level at the same index at the next check, or ends the failed overlay's wait;
  /// bound to the retry buttons.
  void OnRetryButton() { retry = true; }
  void MoveHand(engine::Vector3 screenPoint);
  void ForceLevelComplete();

  /// Whether completing the level at this unwrapped index finishes the table's first pass.
  static bool JustLooped(int32_t savedIndex, int32_t entryCount) { return int64_t{savedIndex} + 1 == entryCount; }

  void OnPointerDown(engine::Vector3 screenPoint) override;
  void OnPointerUp(engine::Vector3 screenPoint) override;
  void OnDrag(engine::Vector3 screenPoint) override;

 protected:
  void Wake() override;
#if NEWGAME_DEVELOPMENT
  void Update() override;
#endif

 private:
  void Initialize();
  engine::Routine ShowLevelComplete();
#if NEWGAME_DEVELOPMENT
  void ProcessDebugKey();
#endif

  // RUN TIME PROPERTIES FOLLOW
  std::shared_ptr<NewGame::LevelTable> currentLevelTable;
  engine::Ref<NewGame::Level> currentLevel;
  bool retry = false;
  NewGame::PlayData playData;
};

}  // namespace NewGame
