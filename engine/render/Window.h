#pragma once
// The one game window: SDL2 with an OpenGL 3.3 core context loaded through libepoxy.
// Everything is static: the game has exactly one window, and code that draws asks IsOpen() first.
// With no display (or no GL 3.3 context) Open() logs one clear line and returns false; the caller
// then either exits with a status or runs headless.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

union SDL_Event;

namespace eng {

class Window {
 public:
  // visible = false makes a hidden window (tests, benchmarks): same context, nothing on screen.
  static bool Open(int w, int h, const std::string& title, bool visible = true);
  static bool IsOpen();
  static void Close();
  // Drains SDL events, hands each to the registered handlers, keeps Screen::SetSize up to date.
  // Returns false when the player asked to quit. F11 toggles full screen. While the window is
  // minimised or has lost focus this call blocks in SDL_WaitEvent (the game is paused) and returns
  // once the window is back.
  static bool PumpEvents();
  // Input and UI register here; handlers run in the order they were added. Returns an id.
  static int AddEventHandler(std::function<void(const SDL_Event&)> handler);
  static void RemoveEventHandler(int id);
  // Closing the window (SDL_QUIT) first asks this handler, when one is set: true means it opened a
  // question and the game goes on; false, or no handler, quits. The handler decides what a second
  // close means (the game's quits while its question is open). Returns an id for ClearCloseHandler,
  // which clears only the handler of that id (a newer one stays). Works without a window too.
  static int SetCloseHandler(std::function<bool()> handler);
  static void ClearCloseHandler(int id);
  // The answer "yes, quit": the next PumpEvents returns false, whatever the handler, with or
  // without a window (the game's headless loop asks quitRequested() itself).
  static void RequestQuit();
  static bool quitRequested();
  static void ForgetQuitRequest();  // tests
  // Hands one event to the window's own handling as PumpEvents would (tests); false means quit.
  static bool HandleEvent(const SDL_Event& e);
  static void Swap();
  // Drawable size in pixels (0 when closed).
  static int width();
  static int height();
  static bool fullScreen();
  static void SetFullScreen(bool on);
  // 1 = vsync on when the driver allows it.
  static bool SetVSync(bool on);
  // Reads the back buffer as RGBA rows, top row first.
  static std::vector<uint8_t> ReadPixels(int& w, int& h);
  static bool SaveScreenshotPNG(const std::string& path);
  // Bumped every time a GL context is created: GPU objects made in an older context are stale.
  static uint32_t contextGeneration();
  // The first lines of every shader for this platform's GL: "#version 330 core" on the desktop,
  // GLSL ES 3.00 with its precision defaults in the browser (WebGL 2). Shader bodies are written
  // to be valid in both.
  static const char* shaderPrologue();
  // True where the context speaks GLSL ES 3.00 (the browser), for the shader assembler's dialect.
  static bool glslEs();
};

}  // namespace eng
