#pragma once

#include <memory>
#include <string>

namespace engine {

class Engine;

/// A portrait window with an OpenGL 3.3 core context. It feeds mouse, touch and
/// keyboard events to the engine's input, pauses the game while minimised and asks the
/// loop to end when it is closed. The engine's onDraw hook draws between frames.
class Window {
 public:
  /// Null (with an error line) when no window can be opened.
  static std::unique_ptr<Window> Open(const std::string& title, int width, int height);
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
};

}  // namespace engine
