#pragma once

#include "engine/window/Window.h"

namespace window_testing {

constexpr int kWindowSize = 200;

/// One window for the whole run, never closed: closing it unloads the GL driver, whose own allocations the
/// leak checker could then no longer tell from ours. Null where no window can be opened.
inline engine::Window* SharedWindow() {
  static engine::Window* window = engine::Window::Open("drawing test", kWindowSize, kWindowSize).release();
  return window;
}

}  // namespace window_testing
