#pragma once

#include <memory>
#include <string>

namespace engine {

class Engine;

/// A portrait window with an OpenGL 3.3 core context. It feeds mouse, touch and
/// keyboard events to the engine's input and asks the loop to end when it is closed.
/// Minimising it, taking the focus away or Escape pauses the game; while paused, a tap or a
/// key resumes it and is not passed on. The engine's onDraw hook draws between frames.
class Window {
 public:
  /// Null (with an error line) when no window can be opened. Sizes are in pixels; without them
  /// (0) the window is a 9:16 portrait of about 85 % of the display's usable height, or 540 x 960
  /// when the display cannot be asked.
  static std::unique_ptr<Window> Open(const std::string& title, int width = 0, int height = 0);

  /// Whether losing the focus or minimising pauses the game (a run that plays itself keeps going).
  void SetPauseOnFocusLoss(bool pause) { pauseOnFocusLoss_ = pause; }
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Feeds this frame's events to the engine; call from the engine's onPoll hook.
  void Poll(Engine& engine);
  /// Shows what was drawn.
  void Present();
  /// Size of the drawable area in pixels.
  int width() const;
  int height() const;

 private:
  struct State;
  explicit Window(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  bool pauseOnFocusLoss_ = true;
};

}  // namespace engine
