/*
 * Owns the program's single SDL window and OpenGL context, held in globals, and turns SDL events
 * into pausing, resizing and quitting. Open() must succeed before anything is drawn; the game loop
 * then calls PumpEvents(), draws and calls Swap(). PumpEvents() feeds events to Handle(), which
 * shows them to the registered handlers first and returns false when the game should end. Without
 * a window PumpEvents() does no waiting and Swap() does nothing, so a loop can also run headless.
 */
#include "engine/render/Window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <epoxy/gl.h>

#include <cstring>
#include <utility>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace eng {

namespace {
#ifdef __EMSCRIPTEN__
constexpr bool kBrowser = true;
#else
constexpr bool kBrowser = false;
#endif
SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
// Raised by both Open() and Close(): 1 after the first successful open, 2 after its close, 3 after
// reopening. GL names made under another number are void.
uint32_t g_generation = 0;
bool g_paused = false;
// Handle() walks this list while it calls the handlers, so a handler must not add or remove
// entries.
std::vector<std::pair<int, std::function<void(const SDL_Event&)>>> g_handlers;
int g_nextHandler = 1;
std::function<bool()> g_closeHandler;
int g_closeHandlerId = 0;
bool g_quitRequested = false;

// Measured in drawable pixels, which on a high-DPI display can exceed the size asked for in
// Open().
void UpdateSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g_window, &w, &h);
  Screen::SetSize(w, h);
}

// Returns false on quit.
bool Handle(const SDL_Event& e) {
  for (auto& [id, h] : g_handlers) h(e);
  switch (e.type) {
    // A close handler that returns true keeps the game running, and the game can end it later
    // through RequestQuit(). With no handler, an answer of false or a quit already requested, the
    // close goes through.
    case SDL_QUIT:
      // The game may ask first (a stage in progress): the close then waits for the answer.
      if (g_closeHandler && !g_quitRequested && g_closeHandler()) {
        Debug::Log("window: close asked; waiting for the answer");
        return true;
      }
      return false;
    case SDL_KEYDOWN:
      // Key repeats are skipped, or holding F11 would flip the mode back and forth.
      if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) Window::SetFullScreen(!Window::fullScreen());
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          UpdateSize();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (!g_paused) Debug::Log("window: paused (", e.window.event == SDL_WINDOWEVENT_MINIMIZED ? "minimised" : "focus lost", ")");
          g_paused = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (g_paused) Debug::Log("window: resumed");
          g_paused = false;
          UpdateSize();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return true;
}
}  // namespace

bool Window::Open(int w, int h, const std::string& title, bool visible) {
  // A second call keeps the window as it is and ignores the new arguments.
  if (g_window) return true;
  if (w <= 0 || h <= 0) {
    Debug::LogError("window: bad size ", w, "x", h);
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Debug::LogError("window: no display available (SDL: ", SDL_GetError(), ")");
    return false;
  }
#ifdef __EMSCRIPTEN__
  // In the browser: WebGL 2, which SDL asks for as OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  // SDL reads the GL attributes when it creates the window and context, so all of them are set
  // before that.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  g_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!g_window) {
    Debug::LogError("window: cannot create a ", w, "x", h, " OpenGL window (SDL: ", SDL_GetError(), ")");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  g_context = SDL_GL_CreateContext(g_window);
  if (!g_context) {
    Debug::LogError("window: no OpenGL 3.3 core context (SDL: ", SDL_GetError(), ")");
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  SDL_GL_MakeCurrent(g_window, g_context);
  if (epoxy_gl_version() < 33) {
    Debug::LogError("window: OpenGL ", epoxy_gl_version() / 10, ".", epoxy_gl_version() % 10,
                    " found, 3.3 core needed");
    Close();
    return false;
  }
  ++g_generation;
  g_paused = false;
  SetVSync(true);
  UpdateSize();
  Debug::Log("window: ", Window::width(), "x", Window::height(), " OpenGL ", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
             " (", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), ")");
  return true;
}

bool Window::IsOpen() { return g_window != nullptr; }

// The context goes before its window. Textures need not be released first: their destructor sees
// that the generation has changed and leaves the old names alone.
void Window::Close() {
  if (!g_window) return;
  if (g_context) SDL_GL_DeleteContext(g_context);
  SDL_DestroyWindow(g_window);
  g_context = nullptr;
  g_window = nullptr;
  // Anything made in the old context is stale from here on.
  ++g_generation;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Returns false when the game should end. A quit request counts even without a window, so it is
// tested first.
bool Window::PumpEvents() {
  if (g_quitRequested) return false;
  if (!g_window) return true;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (!Handle(e)) return false;
  // Minimised or in the background: the game stands still until the window comes back. A browser
  // tab must never block (it stops calling our frames by itself while hidden).
  while (g_paused && !kBrowser) {
    // Sleeps until an event comes. Handle() clears g_paused when the window is restored or
    // focused, which ends the loop; a close ends it too, unless the close handler holds it back.
    if (!SDL_WaitEvent(&e)) break;
    if (!Handle(e)) return false;
  }
  return true;
}

int Window::SetCloseHandler(std::function<bool()> handler) {
  g_closeHandler = std::move(handler);
  return ++g_closeHandlerId;
}

// A stale id does nothing. If one owner got 1 and a later one 2, clearing 1 leaves the later
// handler in place.
void Window::ClearCloseHandler(int id) {
  if (id == g_closeHandlerId) g_closeHandler = nullptr;
}

bool Window::HandleEvent(const SDL_Event& e) { return !g_quitRequested && Handle(e); }

// Only sets a flag, read at the start of the next PumpEvents(); the close handler is not asked.
void Window::RequestQuit() { g_quitRequested = true; }
bool Window::quitRequested() { return g_quitRequested; }
void Window::ForgetQuitRequest() { g_quitRequested = false; }

int Window::AddEventHandler(std::function<void(const SDL_Event&)> handler) {
  // Ids count up and are not reused, so removing an old id twice does not hit a newer handler.
  g_handlers.emplace_back(g_nextHandler, std::move(handler));
  return g_nextHandler++;
}

void Window::RemoveEventHandler(int id) {
  for (size_t i = 0; i < g_handlers.size(); ++i)
    if (g_handlers[i].first == id) {
      g_handlers.erase(g_handlers.begin() + static_cast<long>(i));
      return;
    }
}

void Window::Swap() {
  if (g_window) SDL_GL_SwapWindow(g_window);
}

int Window::width() {
  if (!g_window) return 0;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g_window, &w, &h);
  return w;
}
int Window::height() {
  if (!g_window) return 0;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g_window, &w, &h);
  return h;
}

bool Window::fullScreen() {
  return g_window && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::SetFullScreen(bool on) {
  if (!g_window) return;
  if (SDL_SetWindowFullscreen(g_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    Debug::LogWarning("window: cannot switch full screen: ", SDL_GetError());
  UpdateSize();
}

bool Window::SetVSync(bool on) {
  if (!g_window) return false;
  if (on) {
    // Adaptive first (tears rather than halving the rate on a late frame), then plain.
    if (SDL_GL_SetSwapInterval(-1) == 0) return true;
    return SDL_GL_SetSwapInterval(1) == 0;
  }
  return SDL_GL_SetSwapInterval(0) == 0;
}

// Call it after drawing and before Swap(), since the back buffer's contents are undefined after a
// swap. The default framebuffer must be bound, as GL_BACK names one of its buffers.
std::vector<uint8_t> Window::ReadPixels(int& w, int& h) {
  w = h = 0;
  if (!g_window) return {};
  w = width();
  h = height();
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows run bottom-up; callers get the top row first, like image files.
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  // Swaps rows from the outside in. An odd middle row stays put: with h = 5, rows 0 and 4 trade
  // places, then 1 and 3.
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* a = &px[static_cast<size_t>(y) * w * 4];
    uint8_t* b = &px[static_cast<size_t>(h - 1 - y) * w * 4];
    std::memcpy(row.data(), a, row.size());
    std::memcpy(a, b, row.size());
    std::memcpy(b, row.data(), row.size());
  }
  return px;
}

bool Window::SaveScreenshotPNG(const std::string& path) {
  int w = 0, h = 0;
  std::vector<uint8_t> px = ReadPixels(w, h);
  if (px.empty()) {
    Debug::LogError("screenshot: no window to read");
    return false;
  }
  // Opaque: the alpha left in the back buffer is not what the player sees.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  // The surface borrows px instead of copying it, so px must outlive s.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!s) {
    Debug::LogError("screenshot: ", SDL_GetError());
    return false;
  }
  int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) {
    Debug::LogError("screenshot: cannot write ", path, ": ", IMG_GetError());
    return false;
  }
  Debug::Log("screenshot: ", path, " (", w, "x", h, ")");
  return true;
}

uint32_t Window::contextGeneration() { return g_generation; }

}  // namespace eng
