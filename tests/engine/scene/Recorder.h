/*
 * Gives scene tests a component that appends each callback it receives to one list, tagged with
 * its label, so a test can compare order across components and objects. The list is a static
 * inside an inline function, so every source file that includes this shares it, and it keeps its
 * entries until a caller clears it.
 */
#pragma once

#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"

#include <string>
#include <vector>

namespace scene_tests {

/// Every callback it receives, in order, as "name:Callback".
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

/// A component that writes down the callbacks it gets.
class Recorder : public engine::Component {
  NG_OBJECT(Recorder, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("label", label);
    v("other", other);
    v("target", target);
  }

  std::string label = "r";
  engine::Ref<Recorder> other;
  engine::Ref<engine::SceneObject> target;
  bool throwOnUpdate = false;

  void Wake() override { Calls().push_back(label + ":Wake"); }
  void Start() override { Calls().push_back(label + ":Start"); }
  void Update() override {
    Calls().push_back(label + ":Update");
    // Thrown after the call is recorded, so a failing update still shows in the list.
    if (throwOnUpdate) throw std::runtime_error(label + " failed");
  }
  void PhysicsUpdate() override { Calls().push_back(label + ":PhysicsUpdate"); }
  void LateUpdate() override { Calls().push_back(label + ":LateUpdate"); }
  void OnEnabled() override { Calls().push_back(label + ":OnEnabled"); }
  void OnDisabled() override { Calls().push_back(label + ":OnDisabled"); }
  void OnDestroyed() override { Calls().push_back(label + ":OnDestroyed"); }
  void OnPause(bool paused) override { Calls().push_back(label + (paused ? ":Pause" : ":Resume")); }
};

}  // namespace scene_tests
