#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <mutex>

#include "engine/core/FloatChars.h"

namespace eng {
namespace {
struct LogState {
  std::mutex m;  // one service continuation writes from a worker thread
  std::deque<std::string> lines;
  bool echo = true;       // every line (tests and benchmarks turn it off)
  bool debugEcho = true;  // debug lines only: warnings and errors are printed whatever this says
  // Standard error, so a program's own output on standard output stays clean.
  spdlog::logger out{"game", std::make_shared<spdlog::sinks::stderr_color_sink_st>()};
};
// Never destroyed: objects torn down during exit still log, after function-local statics are gone.
LogState& State() {
  static LogState* s = new LogState;
  return *s;
}
constexpr size_t kMaxCaptured = 10000;
}  // namespace

std::string ToString(bool v) { return v ? "True" : "False"; }

std::string ToString(float v) {
  char buf[32];
  auto r = FloatToChars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
std::string ToString(double v) {
  char buf[40];
  auto r = FloatToChars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

namespace Debug {
void Write(LogLevel level, std::string line) {
  LogState& s = State();
  std::lock_guard lock(s.m);
  if (s.echo) {
    switch (level) {
      case LogLevel::Info:
        if (s.debugEcho) s.out.info("{}", line);
        break;
      case LogLevel::Warning: s.out.warn("{}", line); break;
      case LogLevel::Error: s.out.error("{}", line); break;
    }
  }
  s.lines.push_back(std::move(line));
  if (s.lines.size() > kMaxCaptured) s.lines.pop_front();
}
}  // namespace Debug

std::vector<std::string> TakeLogLines() {
  LogState& s = State();
  std::lock_guard lock(s.m);
  std::vector<std::string> out(std::make_move_iterator(s.lines.begin()),
                               std::make_move_iterator(s.lines.end()));
  s.lines.clear();
  return out;
}

bool LogContains(std::string_view text) {
  std::lock_guard lock(State().m);
  for (const auto& l : State().lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

std::vector<std::string> LogTail(size_t n) {
  std::lock_guard lock(State().m);
  const auto& lines = State().lines;
  return {lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end()};
}

void SetLogEcho(bool echo) {
  std::lock_guard lock(State().m);
  State().echo = echo;
}

void SetDebugEcho(bool echo) {
  std::lock_guard lock(State().m);
  State().debugEcho = echo;
}

}  // namespace eng
