#pragma once

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Raycaster.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace Vantor {

/// A raycaster over the whole screen: wherever a pointer is on the screen it reports one hit on
/// `receiver`, `distanceFromCamera` in front of `attachedCamera`, so the receiver's handlers get every
/// press, release and drag that no other raycaster sorts before. Every query also records the
/// pointer's last position.
class FullScreenInputHandler : public engine::Raycaster {
  NG_OBJECT(FullScreenInputHandler, engine::Raycaster)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("attachedCamera", attachedCamera);
    v("receiver", receiver);
    v("distanceFromCamera", distanceFromCamera);
  }

  /// The last known place of one pointer.
  class Pointer {
   public:
    explicit Pointer(int id) : id_(id) {}
    void Update(engine::Vector2 screenPosition, engine::Vector2 normalizedScreenPosition) {
      screenPosition_ = screenPosition;
      normalizedScreenPosition_ = normalizedScreenPosition;
    }
    /// Pixels.
    engine::Vector2 ScreenPosition() const { return screenPosition_; }
    /// Divided by the shorter side of the screen.
    engine::Vector2 NormalizedScreenPosition() const { return normalizedScreenPosition_; }
    int Id() const { return id_; }

   private:
    engine::Vector2 screenPosition_;
    engine::Vector2 normalizedScreenPosition_;
    int id_;
  };

  /// A single-pass walk over the tracked pointers in the order they were first seen. It starts at
  /// begin(). A pointer added by a raycast while the walk is under way makes the next step of the
  /// walk throw std::logic_error; a finished walk is released and no longer checks.
  class PointerSequence {
   public:
    class iterator {
     public:
      using value_type = Pointer;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      explicit iterator(PointerSequence* sequence) : sequence_(sequence) {}
      const Pointer& operator*() const { return sequence_->Current(); }
      const Pointer* operator->() const { return &sequence_->Current(); }
      iterator& operator++() {
        sequence_->Next();
        return *this;
      }
      void operator++(int) { sequence_->Next(); }
      bool operator==(std::default_sentinel_t) const { return !sequence_ || sequence_->Finished(); }

     private:
      PointerSequence* sequence_ = nullptr;
    };

    explicit PointerSequence(engine::Ref<FullScreenInputHandler> handler) : handler_(std::move(handler)) {}
    iterator begin();
    std::default_sentinel_t end() { return {}; }

   private:
    void Check() const;
    const Pointer& Current() const;
    void Next();
    bool Finished();

    engine::Ref<FullScreenInputHandler> handler_;
    size_t index_ = 0;
    uint64_t version_ = 0;
    bool started_ = false;
    bool done_ = false;
  };

  engine::Camera* eventCamera() const override { return attachedCamera.get(); }
  void Raycast(const engine::PointerEventData& eventData,
               std::vector<engine::RaycastResult>& resultAppendList) override;

  /// The last pointer queried, divided by the shorter side of the screen.
  engine::Vector2 NormalizedScreenPosition() const { return normalizedScreenPosition_; }
  /// The last pointer queried, pixels.
  engine::Vector2 ScreenPosition() const { return screenPosition_; }
  PointerSequence GetPointers() { return PointerSequence(engine::Ref<FullScreenInputHandler>(this)); }

  engine::Ref<engine::Camera> attachedCamera;
  engine::Ref<engine::SceneObject> receiver;
  /// World units.
  float distanceFromCamera = 10;

 private:
  // RUN TIME PROPERTIES FOLLOW
  engine::Vector2 normalizedScreenPosition_;
  engine::Vector2 screenPosition_;
  /// First-seen order; entries are never removed, so a walk by index never skips or repeats one.
  std::vector<std::unique_ptr<Pointer>> pointers_;
  std::map<int, Pointer*> pointerIndex_;
  /// Counts additions, so a walk can tell that the list grew under it.
  uint64_t pointersVersion_ = 0;
};

}  // namespace Vantor
