/*
 * Watches the game loop from outside and turns each level attempt into one CSV row. Observe looks
 * up the newest level every frame; a change of instance opens an attempt, and the level's end
 * state, its replacement or Finish closes it through Write. The open_ flag ties these together: it
 * is set when a level appears and cleared by Write, so an attempt gives a single row.
 */
#include "game/bot/BalanceReport.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "game/combat/EnemyManager.h"
#include "game/combat/Player.h"
#include "game/loop/GameManager.h"

#include <cstdio>

namespace NewGame {

namespace {

/// The level the loop placed last: the newest child of the level container that carries a Level.
/// The previous instance lingers until the end of the frame it was destroyed in.
Level* NewestLevel(engine::Scene& scene) {
  auto* manager = scene.FindFirst<GameManager>();
  if (!manager || !manager->levelContainer) return nullptr;
  const auto& children = manager->levelContainer->children();
  // Searched from the back, because a destroyed predecessor may still be listed in front of the
  // new level.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (auto* level = (*it)->object().GetComponent<Level>()) return level;
  return nullptr;
}

int32_t SavedIndex(engine::Scene& scene) {
  auto* manager = scene.FindFirst<GameManager>();
  return manager ? manager->PlayData().levelIndex : 0;
}

}  // namespace

BalanceReport::BalanceReport(const std::filesystem::path& path) : out_(path, std::ios::trunc) {
  ok_ = static_cast<bool>(out_);
  // Flushing here and after each row keeps what was written if the run is cut short.
  if (ok_) out_ << kHeader << '\n' << std::flush;
}

void BalanceReport::Observe(engine::Engine& engine) {
  if (!ok_) return;
  engine::Scene& scene = engine.scene();
  Level* level = NewestLevel(scene);
  if (level != level_.get()) {
    // Replaced while still in play (a retry): that attempt did not finish.
    if (open_) Write("unfinished", engine.time().time);
    level_ = level;
    open_ = level != nullptr;
    if (!level) return;
    // Index and name are kept from the start of the attempt, as Write may run when another level
    // has already taken its place.
    index_ = SavedIndex(scene);
    name_ = level->object().name();
    startTime_ = engine.time().time;
    player_ = level->object().GetComponentInChildren<Player>();
    enemies_ = level->object().GetComponentInChildren<EnemyManager>();
  }
  // A finished level can stay current for many frames; with open_ cleared, its end state is not
  // written again.
  if (!open_ || !level) return;
  switch (level->CurrentState()) {
    case Level::State::Completed:
      Write("completed", engine.time().time);
      break;
    case Level::State::Failed:
      Write("failed", engine.time().time);
      break;
    case Level::State::Playing:
      break;
  }
}

void BalanceReport::Finish(engine::Engine& engine) {
  // If the file failed to open, Observe never opened an attempt, so nothing is written here.
  if (open_) Write("unfinished", engine.time().time);
  out_.flush();
}

void BalanceReport::Write(const char* result, double now) {
  open_ = false;
  // A player or enemy manager that is gone counts as zeros in the row.
  const Player* player = player_.get();
  int killed = 0;
  int32_t landed = 0;
  if (const EnemyManager* manager = enemies_.get()) {
    for (const auto& enemy : manager->enemies) {
      if (!enemy) continue;
      if (enemy->IsDead()) ++killed;
      // Dead enemies count here too, so landed covers the blows on the whole list.
      landed += enemy->BlowsTaken();
    }
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", now - startTime_);
  // The order must match kHeader. An attempt at index 3 might read
  // 3,Arena,completed,12.50,80,9,2,5: 80 health left, 9 blows landed, 2 taken, 5 enemies killed.
  out_ << index_ << ',' << name_ << ',' << result << ',' << seconds << ',' << (player ? player->Health() : 0) << ','
       << landed << ',' << (player ? player->BlowsTaken() : 0) << ',' << killed << '\n'
       << std::flush;
  ++rows_;
}

}  // namespace NewGame
