#include "game/loop/GameManager.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/RoutinePool.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/loop/GameSettings.h"
#include "game/loop/Main.h"
#include "kit/cpitest/CpiTestKit.h"

namespace NewGame {

NG_REGISTER(GameManager)

using engine::Log;

void GameManager::Wake() {
  if (!retryButton) return;
  if (auto* button = retryButton->GetComponent<engine::Button>()) {
    engine::Ref<GameManager> self(this);
    button->AddListener([self] {
      if (self) self->OnRetryButton();
    });
  }
}

void GameManager::Initialize() {
  playData = NewGame::PlayData::Load(1);
  Log::Info("[GameManager] PlayData loaded - levelIndex: {0}", playData.levelIndex);

  // A table that did not load has no name left to show (its path was warned about when the scene loaded).
  const std::string tableName = developLevelTable ? developLevelTable->name() : std::string();
  currentLevelTable = developLevelTable;
  if (currentLevelTable) {
    Log::Info("[GameManager] LevelTable loaded: {0}, Count: {1}", tableName, currentLevelTable->Count());
  } else {
    // Nothing stands in for it; the loop stops at its first cycle.
    Log::Error("LevelTable " + tableName + " が見つかりません。前バージョンのLevelTableを使用します。");
  }

  if (Main::GameSettings().RecordMode()) {
    retryButton->SetColor(engine::Color{1, 1, 1, 0});
    // Its icon goes with it, so the recorded picture shows no button at all.
    for (engine::Graphic* part : retryButton->object().GetComponentsInChildren<engine::Graphic>(true)) {
      engine::Color c = part->color();
      c.a = 0;
      part->SetColor(c);
    }
  }
  uiControl->Initialize(*this);
  effectControl->Initialize();
}

engine::Routine GameManager::StartGame() {
  Initialize();

  while (true) {
    Log::Info("[Game Loop] Starting new level cycle - PlayData.levelIndex: {0}", playData.levelIndex);
    if (currentLevel) {
      Log::Info("[Game Loop] Destroying previous level: " + currentLevel->object().name());
      scene().Destroy(currentLevel->object());
    }
    // A missing table counts as an empty one, so the routine ends on its error line instead of failing.
    if (!currentLevelTable || currentLevelTable->Count() == 0) {
      Log::Error("No levels available in LevelTable and no hierarchy level found!");
      co_return;
    }
    const int32_t levelIndex = playData.levelIndex;
    const int32_t levelCount = currentLevelTable->Count();
    Log::Info("[Level Progress] Loading level at index {0} (Total levels: {1})", levelIndex, levelCount);

    NewGame::Level* levelTemplate = currentLevelTable->LoadPrefab(levelIndex);
    if (!levelTemplate) {
      Log::Error("Failed to load level {0} from LevelTable", levelIndex);
      co_return;
    }
    NewGame::Level& level = scene().Instantiate(*levelTemplate, &*levelContainer);
    // The level's blows then take their effects from the pool, and its deaths their routines,
    // without making any.
    effectControl->PrepareForLevel(kEffectsFreeAtLevelStart);
    engine::RoutinePool::Prepare();
    Log::Info("[Runtime] Instantiated level from LevelTable: {0} (Index: {1})", levelTemplate->object().name(),
              levelIndex);
    currentLevel = level;
    playData.Save();
    currentLevel->Initialize();
    uiControl->SetActiveLevelComplete(false);
    uiControl->SetActiveLevelFailed(false);
    Main::CpiTestKit().OnLevelStart();

    while (true) {
      const NewGame::Level::State state = currentLevel->CurrentState();
      if (state == NewGame::Level::State::Completed) {
        Log::Info("[Level Progress] Level completed! Current index: {0}", playData.levelIndex);
        co_await ShowLevelComplete();
        engine().resources().UnloadUnused();
        Main::CpiTestKit().OnLevelEnd(JustLooped(playData.levelIndex, currentLevelTable->Count()));
        playData.levelIndex = NewGame::PlayData::StepIndex(playData.levelIndex, 1);
        break;
      }
      if (state == NewGame::Level::State::Failed) {
        uiControl->SetActiveLevelFailed(true);
        uiControl->ShowLevelFailed();
        // The overlay's retry button ends the wait early, so a player need not sit it out.
        const double retryAt = time().time + Main::GameSettings().LevelFailedDuration();
        while (!retry && time().time + 1e-7 < retryAt) co_await engine::NextFrame{};
        break;
      }
      if (retry) break;
      co_await engine::NextFrame{};
    }

    retry = false;
    OnPointerUpAction = nullptr;
    OnDragAction = nullptr;
    OnPointerDownAction = nullptr;
  }
}

engine::Routine GameManager::ShowLevelComplete() {
  co_await engine::Seconds(Main::GameSettings().LevelCompleteDelay());
  uiControl->SetActiveLevelComplete(true);
  uiControl->ShowLevelComplete();
  co_await engine::Seconds(Main::GameSettings().LevelCompleteDuration());
}

void GameManager::MoveHand(engine::Vector3 screenPoint) { hand->transform().SetPosition(screenPoint); }

void GameManager::ForceLevelComplete() { currentLevel->ForceComplete(); }

void GameManager::OnPointerDown(engine::Vector3 screenPoint) {
  if (Main::GameSettings().RecordMode()) {
    // The hand lives on a canvas in screen pixels, so the pointer's pixels are its world position.
    MoveHand(screenPoint);
    hand->ChangeTapSprite2();
    hand->object().SetActive(true);
  }
  if (OnPointerDownAction) OnPointerDownAction(screenPoint);
}

void GameManager::OnPointerUp(engine::Vector3 screenPoint) {
  if (Main::GameSettings().RecordMode()) hand->ChangeTapSprite1();
  if (OnPointerUpAction) OnPointerUpAction(screenPoint);
}

void GameManager::OnDrag(engine::Vector3 screenPoint) {
  if (Main::GameSettings().RecordMode()) MoveHand(screenPoint);
  if (OnDragAction) OnDragAction(screenPoint);
}

#if NEWGAME_DEVELOPMENT
void GameManager::Update() { ProcessDebugKey(); }

void GameManager::ProcessDebugKey() {
  engine::Input& input = engine().input();
  if (input.GetKeyDown(engine::Key::LeftShift)) {
    engine().SetTimeScale(3);
  } else if (input.GetKeyUp(engine::Key::LeftShift)) {
    engine().SetTimeScale(1);
  }

  if (input.GetKeyDown(engine::Key::LeftArrow)) {
    retry = true;
  } else if (input.GetKeyDown(engine::Key::RightArrow)) {
    const int32_t next = NewGame::PlayData::StepIndex(playData.levelIndex, 1);
    Log::Info("[Debug Key] Right Arrow: levelIndex {0} -> {1}", playData.levelIndex, next);
    playData.levelIndex = next;
    playData.Save();
    retry = true;
  } else if (input.GetKeyDown(engine::Key::DownArrow)) {
    // Unbounded on purpose: the level table wraps an index below 0 onto its last entries.
    const int32_t next = NewGame::PlayData::StepIndex(playData.levelIndex, -1);
    Log::Info("[Debug Key] Down Arrow: levelIndex {0} -> {1}", playData.levelIndex, next);
    playData.levelIndex = next;
    playData.Save();
    retry = true;
  } else if (input.GetKeyDown(engine::Key::UpArrow)) {
    // Does nothing, but still holds back the keys below it this frame.
  } else if (input.GetKeyDown(engine::Key::Space)) {
    engine().SetTimeScale(time().timeScale != 0 ? 0 : 1);
  } else if (input.GetKeyDown(engine::Key::C)) {
    currentLevel->SetCurrentState(NewGame::Level::State::Completed);
  } else if (input.GetKeyDown(engine::Key::F)) {
    if (currentLevel) currentLevel->SetCurrentState(NewGame::Level::State::Failed);
  }
}
#endif

}  // namespace NewGame
