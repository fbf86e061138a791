#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"

#include <functional>
#include <memory>

namespace NewGame {

/// A pointing hand over the game: a tap hint, a single tap, a drag hint, or a cursor that the game
/// manager moves with the finger in record mode. At most one of its animations runs at a time.
/// Points are world positions on a canvas that covers the screen in pixels.
class TutorialHand : public engine::Component {
  NG_OBJECT(TutorialHand, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("image", image);
    v("tapSprite1", tapSprite1);
    v("tapSprite2", tapSprite2);
    v("dragSprite", dragSprite);
  }

  /// Taps at `point` forever.
  engine::TweenHandle PlayTap(engine::Vector2 point);
  /// Taps once where the engine last saw the pointer.
  engine::TweenHandle PlayTapOnce(std::function<void()> callback);
  /// Taps once at `point`; `callback` (may be empty) runs as the finger presses; the hand hides 0.4 s in.
  engine::TweenHandle PlayTapOnce(engine::Vector2 point, std::function<void()> callback);
  /// Drags from `from` to `to` forever.
  engine::TweenHandle PlayDrag(engine::Vector2 from, engine::Vector2 to);
  void MoveTo(engine::Vector2 point);
  /// The hand with the finger lifted.
  void ChangeTapSprite1();
  /// The hand with the finger pressed.
  void ChangeTapSprite2();
  /// Hides the hand and ends its animation.
  void Stop();

  const engine::TweenHandle& currentTween() const { return tween; }

  engine::Ref<engine::Image> image;
  std::shared_ptr<engine::Sprite> tapSprite1;
  std::shared_ptr<engine::Sprite> tapSprite2;
  std::shared_ptr<engine::Sprite> dragSprite;

 private:
  void SetPivot(engine::Vector2 pivot);
  /// Shows the picture at its own size and shows the image.
  void ShowNativeSize(const std::shared_ptr<engine::Sprite>& sprite);
  void ShowSprite(const std::shared_ptr<engine::Sprite>& sprite);

  // RUN TIME PROPERTIES FOLLOW
  engine::TweenHandle tween;
};

}  // namespace NewGame
