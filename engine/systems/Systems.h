#pragma once
// The one list of engine systems. The game, the headless runner (and with it the level tests, the
// soak and the level bench) all install it, so a headless run goes through the same frame as the
// windowed game: input, physics, the animator's IK pass, rendering (without a window it still culls
// and makes the about-to-draw calls for every camera), audio and the UI. Whoever adds a system adds
// its Install() to InstallAll.
namespace eng::systems {

enum class Output {
  Window,    // the window the caller opened, and the default sound output
  Headless,  // no window; sound plays to OpenAL Soft's silent device (ALSOFT_DRIVERS=null unless
             // the caller set another driver, e.g. wave to capture it)
};

void InstallAll(Output output);
// Lets go of what the systems hold outside the process (the sound device), before exit or before
// a run in the same process starts over. Installing again opens it again.
void ShutdownAll();

}  // namespace eng::systems
