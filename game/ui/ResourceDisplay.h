#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <vector>

namespace NewGame {

/// Shows a resource count: the shortage colour at or below a threshold, a punch on change, and an
/// increase in which icons fly from a world point to the display while the number counts up.
/// Every wait runs on game time.
class ResourceDisplay : public engine::Component {
  NG_OBJECT(ResourceDisplay, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("text", text);
    v("shortageColor", shortageColor);
    v("iconTransform", iconTransform);
    v("iconPrefab", iconPrefab);
    v("number", number);
    v("targetNumber", targetNumber);
    v("shortageThreshold", shortageThreshold);
  }

  /// Keeps the threshold and the text's own colour and scale.
  void Initialize(int shortageThreshold);
  void UpdateNumber(int number);
  /// As UpdateNumber, with a punch of the text's scale.
  void UpdateNumberWithScaleAnimation(int number);
  /// Flies one icon per unit of increase from `fromPosition` (world) to the display's icon while the
  /// number counts up to `afterNumber`. The caller runs the returned routine.
  engine::Routine PlayIncreaseAnimation(int afterNumber, engine::Vector3 fromPosition);

  int currentNumber() const { return number; }
  int currentTargetNumber() const { return targetNumber; }
  const std::vector<engine::Ref<engine::SceneObject>>& icons() const { return iconPool; }
  bool countingUp() const { return countUpRoutine.IsRunning(); }

  engine::Ref<engine::Text> text;
  engine::Color shortageColor = engine::Color::red();
  engine::Ref<engine::RectTransform> iconTransform;
  engine::Ref<engine::RectTransform> iconPrefab;

 private:
  void UpdateNumberText();
  void PlayCountUpAnimation(float duration, float delay);
  engine::Routine CountUp(float duration, float delay);
  engine::RectTransform& GetIcon();

  // CONFIGURATION PROPERTIES FOLLOW
  int number = 0;
  int targetNumber = 0;
  int shortageThreshold = -1;

  // RUN TIME PROPERTIES FOLLOW
  engine::Color normalColor = engine::Color::white();
  engine::Vector3 normalScale = engine::Vector3::one();
  std::vector<engine::Ref<engine::SceneObject>> iconPool;
  engine::RoutineHandle countUpRoutine;
};

}  // namespace NewGame
