#pragma once

#include "engine/core/Math.h"

#include <set>
#include <vector>

namespace engine {

enum class Key {
  Unknown,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  Space, Return, Escape, Backspace, Tab, LeftShift, RightShift,
};

/// One pointer (finger or mouse button) event, in screen pixels with y up from the bottom.
struct PointerEvent {
  enum class Phase { Down, Move, Up };
  int id = 0;
  Phase phase = Phase::Down;
  Vector2 position;
};

/// Keyboard and pointer state for the current frame. The window, the bot, a replay
/// or a test feed it; everything fed between two frames takes effect at the next one.
class Input {
 public:
  void PressKey(Key key) { queued_.push_back({key, true}); }
  void ReleaseKey(Key key) { queued_.push_back({key, false}); }
  void PushPointer(const PointerEvent& event) { queuedPointers_.push_back(event); }

  bool GetKey(Key key) const { return held_.count(key) > 0; }
  bool GetKeyDown(Key key) const { return down_.count(key) > 0; }
  bool GetKeyUp(Key key) const { return up_.count(key) > 0; }
  /// This frame's pointer events, in the order they happened.
  const std::vector<PointerEvent>& pointerEvents() const { return pointers_; }
  /// Key presses (true) and releases (false) that took effect this frame, in order.
  const std::vector<std::pair<Key, bool>>& keyChanges() const { return changes_; }
  /// Where the first pointer was last seen.
  Vector2 pointerPosition() const { return pointerPosition_; }

  /// Moves what was fed since the previous frame into this frame's state.
  void BeginFrame();

 private:
  struct KeyChange {
    Key key;
    bool pressed;
  };
  std::vector<KeyChange> queued_;
  std::vector<std::pair<Key, bool>> changes_;
  std::vector<PointerEvent> queuedPointers_;
  std::set<Key> held_, down_, up_;
  std::vector<PointerEvent> pointers_;
  Vector2 pointerPosition_;
};

}  // namespace engine
