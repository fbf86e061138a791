#pragma once

#include "engine/core/Math.h"
#include "engine/data/Object.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerHandlers.h"

namespace NewGame {

/// Passes the pointer events of its interface area on to one receiver, as screen pixels (z = 0).
class UserInput : public engine::Component,
                  public engine::IPointerDownHandler,
                  public engine::IPointerUpHandler,
                  public engine::IDragHandler {
  NG_OBJECT(UserInput, engine::Component)

  class IReceiver {
   public:
    virtual ~IReceiver() = default;
    virtual void OnPointerDown(engine::Vector3 position) = 0;
    virtual void OnPointerUp(engine::Vector3 position) = 0;
    virtual void OnDrag(engine::Vector3 position) = 0;
  };

  /// Sets the receiver, held weakly: once it is destroyed an event raises the null-reference
  /// error instead of reaching freed memory. The receiver must be an engine object.
  void Initialize(IReceiver* receiver);

  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;

 private:
  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<IReceiver> receiver;
};

}  // namespace NewGame
