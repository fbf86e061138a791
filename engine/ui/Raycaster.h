#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/PointerHandlers.h"

#include <limits>
#include <vector>

namespace engine {

class Camera;
class Graphic;

/// Finds what lies under a pointer. Enabled raycasters are registered with the scene's
/// event system, which asks each of them and sorts all hits together.
class Raycaster : public Component {
  NG_OBJECT(Raycaster, Component)

  /// The camera the hits are seen through; null for screen-space canvases.
  virtual Camera* eventCamera() const { return nullptr; }
  /// Appends the hits under the pointer to `resultAppendList`.
  virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;
  /// Raycasters with a higher priority sort first, whatever their hits' distances.
  virtual int sortOrderPriority() const { return std::numeric_limits<int>::min(); }

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;
};

/// Hit tests the graphics of the canvas on its object, topmost first.
class GraphicRaycaster : public Raycaster {
  NG_OBJECT(GraphicRaycaster, Raycaster)

  void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
  /// Screen-space canvases lie over everything a camera sees.
  int sortOrderPriority() const override;

  struct Hit {
    Graphic* graphic;
    int depth;  // drawing order in the canvas: a later graphic lies on top
    Vector3 world;
  };

 private:
  // RUN TIME PROPERTIES FOLLOW
  std::vector<Hit> hits_;  // kept between events, so a held drag allocates nothing
};

}  // namespace engine
