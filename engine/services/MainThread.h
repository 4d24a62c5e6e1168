#pragma once
// Hands work from service threads to the main thread. Services post; the pump (a System added to
// the engine on first use, run in BeginFrame) drains the queue, so SDK callbacks reach the game
// between frames, never in the middle of a component's callback.
#include <functional>

namespace eng::services {

// Thread-safe. The function runs on the main thread at the next pump.
void PostToMainThread(std::function<void()> f);
// Main thread. Runs `f` on the main thread at the first pump after `seconds` of real time
// (engine unscaled time) have passed; 0 means the next pump.
void PostToMainThreadAfter(float seconds, std::function<void()> f);
// Main thread: runs everything posted so far (the BeginFrame pump calls it; tests may too).
// Returns how many ran.
int PumpMainThread();
// Main thread: makes sure the pump is registered with the engine (after Engine::Reset too).
void EnsureMainThreadPump();

}  // namespace eng::services
