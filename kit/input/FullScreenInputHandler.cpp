/*
 * Answers each raycast inside the screen with a hit on one receiver and, in the same call, records
 * where that pointer is. Pointers are created on their first hit and updated in place afterwards.
 * A PointerSequence walks that list by index and compares version counters to notice additions.
 */
#include "kit/input/FullScreenInputHandler.h"

#include "engine/app/Engine.h"
#include "engine/data/TypeRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace Vantor {

NG_REGISTER(FullScreenInputHandler)

void FullScreenInputHandler::Raycast(const engine::PointerEventData& eventData,
                                     std::vector<engine::RaycastResult>& resultAppendList) {
  engine::Vector2 p = eventData.position;
  const engine::Screen& screen = engine().screen();
  float width = static_cast<float>(screen.width);
  float height = static_cast<float>(screen.height);
  // Written so that a coordinate that is not a number fails too.
  if (!(p.x >= 0 && p.y >= 0 && p.x < width && p.y < height)) return;

  // The camera and receiver are dereferenced unchecked, so both must be set before a pointer is on
  // the screen.
  engine::Transform& view = attachedCamera->transform();
  engine::RaycastResult hit;
  hit.object = &*receiver;
  hit.module = this;
  hit.distance = distanceFromCamera;
  // The hit's place in the shared list: 2 when two hits are already there.
  hit.index = static_cast<float>(resultAppendList.size());
  hit.worldPosition = view.position() + view.forward() * distanceFromCamera;
  hit.worldNormal = -view.forward();
  hit.screenPosition = p;
  hit.displayIndex = 0;
  resultAppendList.push_back(hit);

  float shorter = std::min(width, height);
  // On a 1080 by 1920 screen, (540, 960) becomes about (0.5, 0.89). The bounds check above rules
  // out a zero side.
  normalizedScreenPosition_ = p / shorter;
  screenPosition_ = p;
  auto found = pointerIndex_.find(eventData.pointerId);
  if (found != pointerIndex_.end()) {
    found->second->Update(screenPosition_, normalizedScreenPosition_);
    return;
  }
  auto pointer = std::make_unique<Pointer>(eventData.pointerId);
  pointer->Update(screenPosition_, normalizedScreenPosition_);
  // Take the raw pointer before the move below empties `pointer`. It stays valid as the vector
  // grows, because only the owning unique_ptrs are relocated.
  pointerIndex_[eventData.pointerId] = pointer.get();
  pointers_.push_back(std::move(pointer));
  ++pointersVersion_;
}

FullScreenInputHandler::PointerSequence::iterator FullScreenInputHandler::PointerSequence::begin() {
  // Only the first call sets the walk up; a later begin() resumes at the current index.
  if (!started_) {
    started_ = true;
    version_ = handler_->pointersVersion_;
    index_ = 0;
    done_ = handler_->pointers_.empty();
  }
  return iterator(this);
}

void FullScreenInputHandler::PointerSequence::Check() const {
  if (handler_->pointersVersion_ != version_)
    throw std::logic_error(
        "FullScreenInputHandler.GetPointers: a pointer was added while the pointers were being walked");
}

const FullScreenInputHandler::Pointer& FullScreenInputHandler::PointerSequence::Current() const {
  Check();
  if (done_) throw std::out_of_range("FullScreenInputHandler.GetPointers: the walk has ended");
  return *handler_->pointers_[index_];
}

void FullScreenInputHandler::PointerSequence::Next() {
  if (done_) return;
  Check();
  ++index_;
  done_ = index_ >= handler_->pointers_.size();
}

bool FullScreenInputHandler::PointerSequence::Finished() {
  // Tested before Check(), so a pointer added after the end does not throw.
  if (done_) return true;
  Check();
  return false;
}

}  // namespace Vantor
