#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"

#include <memory>

namespace NewGame {

/// The game's music and interface sounds, and the mute setting: kept in the preference store,
/// toggled by the M key and by its button, whose icon shows the setting.
class SoundControl : public engine::Component {
  NG_OBJECT(SoundControl, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("music", music);
    v("levelCompleteJingle", levelCompleteJingle);
    v("levelFailedJingle", levelFailedJingle);
    v("click", click);
    v("muteButton", muteButton);
    v("muteIcon", muteIcon);
    v("soundOnSprite", soundOnSprite);
    v("soundOffSprite", soundOffSprite);
  }

  static constexpr const char* kMutedKey = "NewGame.Muted";

  void PlayLevelComplete() { Play(levelCompleteJingle); }
  void PlayLevelFailed() { Play(levelFailedJingle); }
  void PlayClick() { Play(click); }
  void SetMuted(bool muted);
  void ToggleMute() { SetMuted(!muted); }
  bool Muted() const { return muted; }

  // CONFIGURATION PROPERTIES FOLLOW
  /// Looping; starts with the scene.
  engine::Ref<engine::AudioSource> music;
  engine::Ref<engine::AudioSource> levelCompleteJingle;
  engine::Ref<engine::AudioSource> levelFailedJingle;
  engine::Ref<engine::AudioSource> click;
  engine::Ref<engine::Button> muteButton;
  engine::Ref<engine::Image> muteIcon;
  std::shared_ptr<engine::Sprite> soundOnSprite;
  std::shared_ptr<engine::Sprite> soundOffSprite;

 protected:
  void Start() override;
  void Update() override;

 private:
  static void Play(const engine::Ref<engine::AudioSource>& source);
  void Apply();

  // RUN TIME PROPERTIES FOLLOW
  bool muted = false;
};

}  // namespace NewGame
