#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/PointerHandlers.h"

#include <functional>
#include <vector>

namespace engine {

/// Runs its listeners when a press and release land on its element (its graphic takes the hits).
class Button : public Component, public IPointerClickHandler {
  NG_OBJECT(Button, Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("interactable", interactable);
  }

  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  /// Runs every listener, as a click does.
  void Click();

  void OnPointerClick(PointerEventData& eventData) override;

  bool interactable = true;

 private:
  std::vector<std::function<void()>> listeners_;
};

}  // namespace engine
