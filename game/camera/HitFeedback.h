#pragma once

#include "engine/scene/Component.h"
#include "game/camera/CameraControl.h"
#include "game/combat/EnemyManager.h"
#include "game/effects/EffectControl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NewGame {

/// Makes a kill felt: every enemy that dies shakes the camera and stops the game clock for a
/// moment (a hit-stop); the last enemy of a level slows it down instead, so the final blow plays in
/// slow motion. It also hosts the camera control: initialises it and starts it on every level.
/// Only the scaled clock changes; real-time waits run on, and the scale it found is put back.
class HitFeedback : public engine::Component {
  NG_OBJECT(HitFeedback, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("cameraControl", cameraControl);
    v("effectControl", effectControl);
    v("killEffect", killEffect);
    v("hitStopSeconds", hitStopSeconds);
    v("hitStopTimeScale", hitStopTimeScale);
    v("slowMotionSeconds", slowMotionSeconds);
    v("slowMotionTimeScale", slowMotionTimeScale);
  }

  engine::Ref<CameraControl> cameraControl;
  /// The pool the burst over a fallen enemy comes from, and that burst's name.
  engine::Ref<EffectControl> effectControl;
  std::string killEffect = "HitMagicalStars_Rainbow";
  /// Real seconds the clock nearly stops on a kill, and the time scale meanwhile.
  float hitStopSeconds = 0.07f;
  float hitStopTimeScale = 0.02f;
  /// Real seconds of slow motion after the last enemy falls, and the time scale meanwhile.
  float slowMotionSeconds = 0.9f;
  float slowMotionTimeScale = 0.3f;

  /// Plays a time-scale effect now, replacing one that is running.
  void PlayTimeEffect(float timeScale, float realSeconds);
  bool timeEffectRunning() const { return effectRunning; }

 protected:
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDisabled() override;
  void OnPause(bool paused) override;

 private:
  void WatchLevel();
  void OnKill(const EnemyBase* fallen, bool last);
  void EndTimeEffect();

  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<EnemyManager> manager;
  /// Per enemy of the level: already seen dead.
  std::vector<char> seenDead;
  bool effectRunning = false;
  float effectLeft = 0;
  float appliedScale = 1;
  float scaleBefore = 1;
};

}  // namespace NewGame
