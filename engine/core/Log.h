#pragma once
// The platform log. Game code writes debug lines with eng::Debug::Log(a, b, c): the arguments are
// converted with eng::ToString and joined with nothing in between, so
//   Debug::Log("remoteconfig ad_win_and_next ", flag)   ->  "remoteconfig ad_win_and_next True"
// Lines go to standard error (through spdlog) and into a capture buffer the headless runner and
// tests read.
#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Booleans print as True/False; floats in their shortest round-trip form ("0.5", "12.9", "1").
std::string ToString(bool v);
std::string ToString(float v);
std::string ToString(double v);
inline std::string ToString(int v) { return std::to_string(v); }
inline std::string ToString(long v) { return std::to_string(v); }
inline std::string ToString(long long v) { return std::to_string(v); }
inline std::string ToString(unsigned v) { return std::to_string(v); }
inline std::string ToString(unsigned long v) { return std::to_string(v); }
inline std::string ToString(unsigned long long v) { return std::to_string(v); }
inline std::string ToString(const std::string& v) { return v; }
inline std::string ToString(std::string_view v) { return std::string(v); }
inline std::string ToString(const char* v) { return v ? v : ""; }
inline std::string ToString(char v) { return std::string(1, v); }
// Anything else with a free ToString(T) found by lookup (vectors, colours) works too.

enum class LogLevel { Info, Warning, Error };

namespace Debug {
void Write(LogLevel level, std::string line);

template <class... A> void Log(const A&... args) {
  std::string s;
  ((s += ToString(args)), ...);
  Write(LogLevel::Info, std::move(s));
}
template <class... A> void LogWarning(const A&... args) {
  std::string s;
  ((s += ToString(args)), ...);
  Write(LogLevel::Warning, std::move(s));
}
template <class... A> void LogError(const A&... args) {
  std::string s;
  ((s += ToString(args)), ...);
  Write(LogLevel::Error, std::move(s));
}
}  // namespace Debug

// Capture: every line written since the last TakeLogLines() (bounded; oldest dropped past 10000).
std::vector<std::string> TakeLogLines();
// True when any captured line (not yet taken) contains text. For tests.
bool LogContains(std::string_view text);
// The last `n` captured lines (not yet taken), oldest first, left in place. For tests.
std::vector<std::string> LogTail(size_t n);
// Quiet mode: lines are captured but not printed (tests, benchmarks).
void SetLogEcho(bool echo);
// The game's own switch (the boot scene's "debugger"): turns the printing of debug lines on or
// off. Warnings and errors always reach standard error, so a broken scene never fails silently.
void SetDebugEcho(bool echo);

}  // namespace eng
