/*
 * Plays the hand's hints by swapping sprites on one image and tweening its transform. Each
 * animation sets the pivot, position and picture, then stores its handle in `tween`, the one slot
 * through which the next animation or Stop ends it. Looping hints run until then, while the single
 * tap finishes by calling Stop itself.
 */
#include "game/ui/TutorialHand.h"

#include "engine/app/Engine.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace NewGame {

NG_REGISTER(TutorialHand)

namespace {
// Pivots are fractions of the picture's size and choose which spot of it lies on the target point;
// here, a tenth of the way across at half height.
constexpr engine::Vector2 kTapPivot{0.1f, 0.5f};
constexpr engine::Vector2 kDragPivot{0.45f, 0.9f};
constexpr float kTapHalfPeriod = 0.5f;   // seconds per picture of the looping tap
constexpr float kPressDelay = 0.1f;      // seconds before the single tap presses
constexpr float kPressHold = 0.3f;       // seconds the single tap stays pressed before hiding
constexpr float kDragSeconds = 1.8f;

engine::Vector3 OnCanvas(engine::Vector2 point) { return {point.x, point.y, 0}; }
}  // namespace

void TutorialHand::ShowSprite(const std::shared_ptr<engine::Sprite>& sprite) { image->SetSprite(sprite); }

void TutorialHand::SetPivot(engine::Vector2 pivot) { engine::EnsureRectTransform(object()).SetPivot(pivot); }

void TutorialHand::ShowNativeSize(const std::shared_ptr<engine::Sprite>& sprite) {
  ShowSprite(sprite);
  image->SetNativeSize();
  image->object().SetActive(true);
}

engine::TweenHandle TutorialHand::PlayTap(engine::Vector2 point) {
  // The old animation must end before the handle is overwritten, or it would go on changing the
  // same image with nothing left here to stop it.
  if (tween) tween->Kill();
  SetPivot(kTapPivot);
  transform().SetPosition(OnCanvas(point));
  ShowNativeSize(tapSprite1);
  auto sequence = engine::Tweens::NewSequence(*this);
  // One loop lasts 1 s. Without the closing interval, the second picture would give way to the
  // first as soon as it appeared.
  sequence->AppendCallback([this] { ChangeTapSprite1(); })
      .AppendInterval(kTapHalfPeriod)
      .AppendCallback([this] { ChangeTapSprite2(); })
      .AppendInterval(kTapHalfPeriod);
  sequence->SetLoops(-1);
  tween = sequence;
  return tween;
}

engine::TweenHandle TutorialHand::PlayTapOnce(std::function<void()> callback) {
  return PlayTapOnce(engine().input().pointerPosition(), std::move(callback));
}

engine::TweenHandle TutorialHand::PlayTapOnce(engine::Vector2 point, std::function<void()> callback) {
  // Stop also hides the image, so it has to come before ShowNativeSize, which shows it again.
  Stop();
  SetPivot(kTapPivot);
  transform().SetPosition(OnCanvas(point));
  ShowNativeSize(tapSprite1);
  auto sequence = engine::Tweens::NewSequence(*this);
  // The press comes at 0.1 s and the hand hides at 0.4 s. The final Stop also clears `tween`, so
  // currentTween is null after a completed tap.
  sequence->AppendCallback([this] { ChangeTapSprite1(); })
      .AppendInterval(kPressDelay)
      .AppendCallback([this, callback] {
        ChangeTapSprite2();
        if (callback) callback();
      })
      .AppendInterval(kPressHold)
      .AppendCallback([this] { Stop(); });
  tween = sequence;
  return tween;
}

engine::TweenHandle TutorialHand::PlayDrag(engine::Vector2 from, engine::Vector2 to) {
  SetPivot(kDragPivot);
  ShowNativeSize(dragSprite);
  // Killed before the position is set, so an earlier drag cannot pull the hand away from `from`.
  if (tween) tween->Kill();
  transform().SetPosition(OnCanvas(from));
  tween = engine::Tweens::MovePosition(transform(), OnCanvas(to), kDragSeconds);
  tween->SetEase(engine::Ease::InOutQuad).SetLoops(-1).SetLink(*this);
  return tween;
}

// Leaves a running animation alone; a drag in progress goes on setting the position itself.
void TutorialHand::MoveTo(engine::Vector2 point) { transform().SetPosition(OnCanvas(point)); }

void TutorialHand::ChangeTapSprite1() { ShowSprite(tapSprite1); }

void TutorialHand::ChangeTapSprite2() { ShowSprite(tapSprite2); }

void TutorialHand::Stop() {
  image->object().SetActive(false);
  if (tween) tween->Kill();
  tween = nullptr;
}

}  // namespace NewGame
