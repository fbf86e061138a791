/*
 * Shows a number as coloured text and animates its changes. Direct updates set the shown and
 * target numbers together, while an increase sets only the target and lets a separate count-up
 * routine bring the shown number to it. Meanwhile the increase routine releases icons from a pool,
 * and each goes back to the pool by being deactivated when it lands. Initialize has to run first,
 * since it records the colour and scale that later updates return to.
 */
#include "game/ui/ResourceDisplay.h"

#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"

#include <algorithm>
#include <fmt/format.h>
#include <string_view>

namespace NewGame {

NG_REGISTER(ResourceDisplay)

namespace {
constexpr engine::Vector3 kPunch{0.8f, 0.8f, 0};
constexpr float kPunchSeconds = 0.3f;
constexpr float kCountUpStep = 0.06f;  // seconds between two shown numbers of a count-up
}  // namespace

// Takes the text's present colour and scale as the normal ones, so call it before an update has
// turned the text to the shortage colour or a punch has stretched it.
void ResourceDisplay::Initialize(int threshold) {
  shortageThreshold = threshold;
  normalColor = text->color();
  normalScale = text->transform().localScale();
}

void ResourceDisplay::UpdateNumber(int n) {
  number = targetNumber = n;
  UpdateNumberText();
}

void ResourceDisplay::UpdateNumberText() {
  // Formatted on the stack: a count-up sets it every step.
  char digits[16];
  // A 32-bit int needs at most 11 characters, sign included, so 16 suffice. No terminator is
  // written; the length comes from the returned end.
  const auto end = fmt::format_to_n(digits, sizeof digits, "{}", number).out;
  text->SetText(std::string_view(digits, static_cast<size_t>(end - digits)));
  // A number equal to the threshold already counts as short: with threshold 5, 5 is shown in
  // shortageColor and 6 in normalColor.
  text->SetColor(number > shortageThreshold ? normalColor : shortageColor);
}

void ResourceDisplay::UpdateNumberWithScaleAnimation(int n) {
  UpdateNumber(n);
  engine::Ref<engine::Text> punched = text;
  engine::Vector3 restScale = normalScale;
  // The stored scale is set again on completion, so a punch begun while another had the text
  // stretched still ends at rest. The callback holds a Ref and a copy instead of `this`, and
  // checks the Ref in case the text is gone.
  engine::Tweens::PunchScale(text->transform(), kPunch, kPunchSeconds, 1, 1)
      ->OnComplete([punched, restScale] {
        if (punched) punched->transform().SetLocalScale(restScale);
      })
      .SetLink(*this);
}

engine::Routine ResourceDisplay::PlayIncreaseAnimation(int afterNumber, engine::Vector3 fromPosition) {
  // Measured from the number shown now, which may be partway through an earlier count-up.
  int diff = afterNumber - number;
  // Bigger increases release icons over a longer time but fly each one faster, levelling off at
  // 10. From 10 to 15, r is 0.5: icons leave over 0.75 s, 0.15 s apart, and each flies for 0.55 s.
  float r = std::clamp(static_cast<float>(diff) / 10.0f, 0.0f, 1.0f);
  // Set before the count-up starts, because CountUp reads its goal from this field.
  targetNumber = afterNumber;
  int iconCount = diff;
  float duration = 0.5f + 0.5f * r;
  float flyingDuration = 0.7f + r * -0.29999998f;
  float flyingInterval = duration / static_cast<float>(diff);

  // The count-up starts about when the first icon lands.
  PlayCountUpAnimation(duration, flyingDuration);

  engine::RectTransform& icon = *iconTransform;
  auto corners = icon.GetWorldCorners();
  // Corners 0 and 2 are diagonally opposite, so their average is the centre.
  engine::Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  engine::Vector2 targetPoint;
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(icon, {centre.x, centre.y}, nullptr, targetPoint);

  int i = 0;
  float elapsed = 0;
  while (i < iconCount) {
    co_await engine::NextFrame{};
    elapsed += time().deltaTime;
    // At most one icon leaves per frame. When frames are longer than the interval, the rest follow
    // one per frame instead of in a burst.
    if (elapsed < flyingInterval * static_cast<float>(i)) continue;
    ++i;
    // Projected anew for each icon, so the start point keeps to fromPosition on screen even if the
    // camera moves meanwhile.
    engine::Camera& camera = engine::Deref(engine::Camera::main(scene()));
    engine::Vector3 screen = camera.WorldToScreenPoint(fromPosition);
    engine::Vector2 localStart;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*iconTransform, {screen.x, screen.y}, nullptr,
                                                                     localStart);
    engine::RectTransform& flying = GetIcon();
    flying.SetAnchoredPosition(localStart);
    engine::Ref<engine::SceneObject> flyingObject(&flying.object());
    engine::Tweens::MoveAnchoredPosition(flying, targetPoint, flyingDuration)
        ->SetEase(engine::Ease::InQuad)
        .OnComplete([flyingObject] {
          if (flyingObject) flyingObject->SetActive(false);
        });
  }
  // Keeps the routine running until the last icon has had time to land.
  co_await engine::Seconds(flyingDuration);
}

void ResourceDisplay::PlayCountUpAnimation(float duration, float delay) {
  // Only one count-up may write `number` at a time; the new one carries on from wherever the old
  // one stopped.
  if (countUpRoutine.IsRunning()) StopRoutine(countUpRoutine);
  countUpRoutine = StartRoutine(CountUp(duration, delay));
}

engine::Routine ResourceDisplay::CountUp(float duration, float delay) {
  co_await engine::Seconds(delay);
  float startTime = static_cast<float>(time().time);
  float endTime = startTime + duration;
  int beforeNumber = number;
  const engine::Seconds step(kCountUpStep);
  while (number < targetNumber) {
    co_await step;
    float now = static_cast<float>(time().time);
    float t = endTime == startTime ? 0.0f : std::clamp((now - startTime) / (endTime - startTime), 0.0f, 1.0f);
    // Truncates towards zero: from 10 to 15 at t = 0.5 gives 12.5, shown as 12. The target appears
    // once t reaches 1, which ends the loop.
    number = static_cast<int>(static_cast<float>(beforeNumber) +
                              static_cast<float>(targetNumber - beforeNumber) * t);
    UpdateNumberText();
  }
  number = targetNumber;
  UpdateNumberText();
  countUpRoutine = {};
}

// An inactive object in the pool is free to reuse, and destroyed ones are skipped. The pool grows
// only when all its icons are in flight; the caller positions the icon it gets.
engine::RectTransform& ResourceDisplay::GetIcon() {
  for (auto& pooled : iconPool)
    if (pooled && !pooled->activeSelf()) {
      pooled->SetActive(true);
      return engine::EnsureRectTransform(*pooled);
    }
  engine::RectTransform& prefab = *iconPrefab;
  engine::SceneObject& copy = scene().Instantiate(prefab.object(), &*iconTransform);
  copy.SetActive(true);
  copy.transform().SetPositionAndRotation(engine::Vector3::zero(), prefab.rotation());
  iconPool.emplace_back(&copy);
  return engine::EnsureRectTransform(copy);
}

}  // namespace NewGame
