/*
 * Owns the SDL window with its OpenGL context and translates SDL events for the engine. Poll
 * drains the queue once per call: window events change the pause state and screen size, key events
 * become engine keys, and mouse and touch share one stream of pointer events in pixels with y up.
 * The press that ends a pause is withheld from the input, and the state struct remembers it
 * between polls so that the rest of that gesture is withheld as well.
 */
#include "engine/window/Window.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <map>

namespace engine {
namespace {

// Letters and digits are mapped by their distance from the first of their range, so the engine's
// keys must stay consecutive from A and from Alpha0: SDLK_c lies 2 past SDLK_a and gives Key::A +
// 2. A code with no match becomes Unknown.
Key KeyFromSdl(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Alpha0) + (code - SDLK_0));
  switch (code) {
    case SDLK_UP: return Key::UpArrow;
    case SDLK_DOWN: return Key::DownArrow;
    case SDLK_LEFT: return Key::LeftArrow;
    case SDLK_RIGHT: return Key::RightArrow;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN: return Key::Return;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    default: return Key::Unknown;
  }
}

}  // namespace

struct Window::State {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Set only by a left press that was passed on; motion and release without it are dropped.
  bool mouseDown = false;
  // The press that resumed a paused game, swallowed until it is lifted.
  bool swallowMouse = false;
  // Presence of the finger is what counts, not the stored value; its lift removes the entry.
  std::map<SDL_FingerID, bool> swallowedFingers;
  // Touch fingers get small pointer ids after the mouse's 0, in the order they land.
  std::map<SDL_FingerID, int> fingers;
};

std::unique_ptr<Window> Window::Open(const std::string& title, int width, int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(fmt::format("No window can be opened: {}", SDL_GetError()));
    return nullptr;
  }
  if (width <= 0 || height <= 0) {
    width = 540;
    height = 960;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
      // A usable height of 1000 gives 850, and 850 * 9 / 16 gives a width of 478. The floor of 64
      // keeps a tiny display from yielding an unusable size.
      height = std::max(64, static_cast<int>(static_cast<float>(usable.h) * 0.85f));
      width = std::max(64, height * 9 / 16);
    }
  }
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  auto state = std::make_unique<State>();
  state->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!state->window) {
    Log::Error(fmt::format("No window can be opened: {}", SDL_GetError()));
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  state->context = SDL_GL_CreateContext(state->window);
  if (!state->context) {
    Log::Error(fmt::format("No OpenGL 3.3 context: {}", SDL_GetError()));
    SDL_DestroyWindow(state->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  // Asks for swaps in step with the display's refresh.
  SDL_GL_SetSwapInterval(1);
  return std::unique_ptr<Window>(new Window(std::move(state)));
}

Window::Window(std::unique_ptr<State> state) : state_(std::move(state)) {}

Window::~Window() {
  // The context goes before the window it was made for, and the video subsystem last.
  if (state_->context) SDL_GL_DeleteContext(state_->context);
  if (state_->window) SDL_DestroyWindow(state_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int Window::width() const {
  int w = 0, h = 0;
  // On a high-density display this exceeds the window size, which SDL counts in its own units.
  SDL_GL_GetDrawableSize(state_->window, &w, &h);
  return w;
}

int Window::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(state_->window, &w, &h);
  return h;
}

void Window::Poll(Engine& engine) {
  Input& input = engine.input();
  const float h = static_cast<float>(height());
  const float w = static_cast<float>(width());
  int windowW = 1, windowH = 1;
  SDL_GetWindowSize(state_->window, &windowW, &windowH);
  // Window coordinates to pixels with y up from the bottom, as the interface expects.
  auto toScreen = [&](float x, float y) {
    // With a 540 x 960 window and a 1080 x 1920 drawable, a click at (270, 240) becomes (540,
    // 1440).
    return Vector2{x * w / static_cast<float>(windowW), h - y * h / static_cast<float>(windowH)};
  };
  // Read once, so the whole batch is judged by the state at its start: a second key press queued
  // behind the one that resumed is not passed on either.
  const bool paused = engine.application().paused;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: engine.RequestQuit(0); break;
      case SDL_WINDOWEVENT:
        if (pauseOnFocusLoss_ && (event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                  event.window.event == SDL_WINDOWEVENT_HIDDEN ||
                                  event.window.event == SDL_WINDOWEVENT_FOCUS_LOST))
          engine.SetPaused(true);
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          engine.screen().width = width();
          engine.screen().height = height();
        }
        break;
      case SDL_KEYDOWN: {
        // Without this, holding Escape would switch the pause on and off from poll to poll.
        if (event.key.repeat) break;
        const Key key = KeyFromSdl(event.key.keysym.sym);
        if (paused) {
          engine.SetPaused(false);
          break;
        }
        if (key == Key::Escape) {
          engine.SetPaused(true);
          break;
        }
        input.PressKey(key);
        break;
      }
      case SDL_KEYUP: input.ReleaseKey(KeyFromSdl(event.key.keysym.sym)); break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL also reports touches as mouse events; they are dropped here because the finger
        // events below already deliver them.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
        if (paused) {
          engine.SetPaused(false);
          state_->swallowMouse = true;
          break;
        }
        state_->mouseDown = true;
        input.PushPointer({0, PointerEvent::Phase::Down, toScreen(float(event.button.x), float(event.button.y))});
        break;
      case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID || !state_->mouseDown) break;
        input.PushPointer({0, PointerEvent::Phase::Move, toScreen(float(event.motion.x), float(event.motion.y))});
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
        if (state_->swallowMouse) {
          state_->swallowMouse = false;
          break;
        }
        if (!state_->mouseDown) break;
        state_->mouseDown = false;
        input.PushPointer({0, PointerEvent::Phase::Up, toScreen(float(event.button.x), float(event.button.y))});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (event.type == SDL_FINGERDOWN && paused) {
          engine.SetPaused(false);
          state_->swallowedFingers[event.tfinger.fingerId] = true;
          break;
        }
        // Motion and lift of the finger that resumed the game end here, so the input never sees a
        // gesture without its start.
        if (state_->swallowedFingers.count(event.tfinger.fingerId)) {
          if (event.type == SDL_FINGERUP) state_->swallowedFingers.erase(event.tfinger.fingerId);
          break;
        }
        // The 0 is a placeholder. The search below starts at 1, so the new entry cannot clash with
        // itself, and it takes the lowest free id: with 1 and 2 down, lifting 1 lets the next
        // finger have 1 again.
        auto [it, added] = state_->fingers.try_emplace(event.tfinger.fingerId, 0);
        if (added) {
          int id = 1;
          auto used = [&](int candidate) {
            for (auto& [finger, pointer] : state_->fingers)
              if (pointer == candidate) return true;
            return false;
          };
          while (used(id)) ++id;
          it->second = id;
        }
        // Touch positions arrive as fractions of the window, so they scale straight to pixels: y
        // 0.25 at a height of 1920 gives 1440.
        Vector2 position{event.tfinger.x * w, h - event.tfinger.y * h};
        auto phase = event.type == SDL_FINGERDOWN   ? PointerEvent::Phase::Down
                     : event.type == SDL_FINGERUP   ? PointerEvent::Phase::Up
                                                    : PointerEvent::Phase::Move;
        input.PushPointer({it->second, phase, position});
        // Erased only after the Up event has used the id, which is then free for another finger.
        if (event.type == SDL_FINGERUP) state_->fingers.erase(it);
        break;
      }
      default: break;
    }
  }
}

void Window::Present() { SDL_GL_SwapWindow(state_->window); }

}  // namespace engine
