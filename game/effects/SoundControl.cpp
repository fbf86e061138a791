/*
 * Restores the stored mute setting and applies it to the audio output and the icon. The key and
 * the button both end in SetMuted, which saves the value before Apply shows it.
 */
#include "game/effects/SoundControl.h"

#include "engine/app/Engine.h"
#include "engine/audio/AudioOutput.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"

namespace NewGame {

NG_REGISTER(SoundControl)

void SoundControl::Start() {
  muted = engine().preferences().GetInt(kMutedKey, 0) != 0;
  // Comes before the music starts, so a muted game opens silent.
  Apply();
  if (muteButton) {
    // The listener captures a Ref that it can check before use.
    engine::Ref<SoundControl> self(this);
    muteButton->AddListener([self] {
      if (!self) return;
      self->ToggleMute();
      self->PlayClick();
    });
  }
  if (music) music->Play();
}

void SoundControl::Update() {
  if (engine().input().GetKeyDown(engine::Key::M)) ToggleMute();
}

void SoundControl::SetMuted(bool value) {
  muted = value;
  engine().preferences().SetInt(kMutedKey, muted ? 1 : 0);
  engine().preferences().Save();
  Apply();
}

void SoundControl::Apply() {
  if (engine::SoundDevice* output = engine().audio()) output->SetMuted(muted);
  if (muteIcon) muteIcon->SetSprite(muted ? soundOffSprite : soundOnSprite);
}

void SoundControl::Play(const engine::Ref<engine::AudioSource>& source) {
  if (engine::AudioSource* s = source.get()) s->Play();
}

}  // namespace NewGame
