#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/combat/EnemyManager.h"
#include "game/combat/Player.h"
#include "game/loop/GameManager.h"
#include "game/ui/ResourceDisplay.h"

namespace NewGame {

class LevelHud;

/// Made by the HUD after each level (and so after the level's camera rig): its late update runs
/// once the rig has moved the camera, so the health bar and the enemy marker are placed with the
/// camera where it is drawn.
class HealthBarPlacer : public engine::Component {
  NG_OBJECT(HealthBarPlacer, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
  }

  engine::Ref<LevelHud> hud;

 protected:
  void LateUpdate() override;
};

/// What a player reads during a level: its number, the enemies left, the rider's health bar over
/// the rider (until the level is complete), an arrow at the screen's edge towards the nearest
/// enemy out of view, and the coin counter; when the level-complete overlay shows, it pays the level's
/// coins (more for more enemies), counts them up into the counter and sets off the confetti.
class LevelHud : public engine::Component {
  NG_OBJECT(LevelHud, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("gameManager", gameManager);
    v("levelText", levelText);
    v("enemiesText", enemiesText);
    v("healthBar", healthBar);
    v("healthFill", healthFill);
    v("coins", coins);
    v("rewardText", rewardText);
    v("healthBarHeight", healthBarHeight);
    v("enemyMarker", enemyMarker);
    v("markerInset", markerInset);
    v("markerTopInset", markerTopInset);
  }

  /// Coins paid for the level in play (0 until it is completed).
  int lastReward() const { return reward; }
  /// Places the health bar and the enemy marker for this frame's camera.
  void PlaceOnScreen() {
    ShowHealth(healthWanted);
    ShowEnemyMarker(markerWanted);
  }

  // CONFIGURATION PROPERTIES FOLLOW
  engine::Ref<NewGame::GameManager> gameManager;
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Text> enemiesText;
  /// The bar's frame, placed over the rider; `healthFill` is its child, anchored to its left edge.
  engine::Ref<engine::RectTransform> healthBar;
  engine::Ref<engine::Image> healthFill;
  engine::Ref<NewGame::ResourceDisplay> coins;
  /// "+N" on the level-complete overlay.
  engine::Ref<engine::Text> rewardText;
  /// How far above the middle of the rider's body the bar sits, in world units as seen face on
  /// (clear of the helmet).
  float healthBarHeight = 1.1f;
  /// The arrow pointing at the nearest living enemy off screen; it points along its local +x.
  engine::Ref<engine::RectTransform> enemyMarker;
  /// How far in from the left, right and bottom edges the marker's centre sits, as a share of the
  /// screen's height.
  float markerInset = 0.045f;
  /// The same from the top edge, clear of the top bar.
  float markerTopInset = 0.15f;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  void WatchLevel(Level& level);
  /// Places the bar over the rider; `wanted` false hides it (the level-complete overlay has the screen).
  void ShowHealth(bool wanted);
  /// Shows the marker towards the nearest living enemy off screen; `wanted` false (an overlay has
  /// the screen), or every enemy in view, hides it.
  void ShowEnemyMarker(bool wanted);
  void PayReward();
  int AliveEnemies() const;
  engine::Vector3 RiderPosition() const;

  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<Level> watchedLevel;
  engine::Ref<HealthBarPlacer> placer;
  bool placerIsNew = false;
  bool healthWanted = true;
  bool markerWanted = true;
  engine::Ref<Player> player;
  engine::Ref<EnemyManager> enemyManager;
  int maxHealth = 1;
  int reward = 0;
  bool paid = false;
};

}  // namespace NewGame
