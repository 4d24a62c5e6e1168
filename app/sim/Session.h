#pragma once
// One run of a script: where results and faults go, the log lines since the last `log`, the
// watched queries, and the ways a command reaches objects and fields: paths (the engine's one
// rule, engine/core/Scene.h FindInRoots, plus "#Tag" and "@Type" starts and reference chains) and
// typed field access through the registry.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/sim/ScriptValue.h"
#include "engine/core/Value.h"

namespace eng {
class Component;
class GameObject;
enum class ArgKind;
struct FieldInfo;
}  // namespace eng

namespace sim {

// One step of a target: <Component>.<member>[i].
struct Segment {
  std::string component, member;
  int index = -1;  // [i], or -1
};

class Session {
 public:
  Session(std::ostream& out, std::ostream& err) : out(out), err(err) {}
  ~Session();

  std::ostream& out;
  std::ostream& err;
  int line = 0;
  bool failedExpect = false;
  std::vector<std::string> logLines;  // since the last `log`
  std::filesystem::path tempDir;      // the default store's folder, removed at the end
  // --lang sets the language override the platform query reads; the caller's value comes back at
  // the end, so runs in one process (the runner tests) do not leak it into each other.
  bool languageSet = false;
  std::optional<std::string> languageBefore;
  // `watch` queries and the value each printed last ("" while it had none).
  std::vector<std::pair<std::vector<Token>, std::string>> watches;

  // ---- reporting ----
  void PullLog();
  // A fault: the message with the line; the caller returns kScriptError.
  int Fail(const std::string& msg);
  // Prints the log lines written since `before` as the reason a control did not take the input.
  void NoteRefusal(const std::string& cmd, size_t before);

  // ---- objects ----
  // A path as scripts write it: the engine's rule ("a/b/c", or a single name anywhere; active
  // objects first, then inactive ones, in the active scene, then the persistent one), or
  // "#Tag/rest" / "@Type/rest" from the first object with that tag or component type, each
  // optionally followed by reference fields (":C.f:D.g[2]") to the object they point at.
  eng::GameObject* Resolve(const std::string& path, std::string& error);
  eng::Component* FindComponent(eng::GameObject* g, const std::string& typeName, std::string& error);
  // Splits "<path>:<C>.<m>" into the object and the last segment.
  bool SplitTarget(const std::string& text, eng::GameObject*& g, Segment& last, std::string& error);

  // ---- fields, through the registry's typed get/set ----
  bool ReadMember(eng::GameObject* g, const Segment& s, SimValue& out, std::string& error);
  bool WriteMember(eng::GameObject* g, const Segment& s, const SimValue& v, std::string& error);

  // ---- queries and comparisons ----
  // <path>:<C>.<f>, prefs <key>, active <path>, scene, text <path>, distance <path> <path>.
  bool Query(const std::vector<Token>& t, size_t from, size_t to, SimValue& v, std::string& error);
  bool Compare(const SimValue& a, const std::string& op, const SimValue& b);
  void PrefValue(const std::string& key, SimValue& v);

  // ---- arguments of call and send ----
  bool ArgValue(const SimValue& v, eng::ArgKind kind, eng::Value& out, std::string& error);
  bool MessageArg(const SimValue& v, eng::Value& out, std::string& error);

  // ---- time ----
  int Frames(int n, float dt);
  // Prints each watched query whose value changed, flushed at once: a process reading the output
  // (the kill tests) knows that much had happened before the next line could come.
  void Watch();

 private:
  eng::GameObject* FindBase(const std::string& path, std::string& error);
  // A script value as the field wants it: a path (bare word or, for a reference, a string) becomes
  // the object it names.
  bool ForField(const SimValue& v, const std::string& typeName, eng::FieldValue& out, std::string& error);
  bool SameObject(const SimValue& ref, const SimValue& want);
};

}  // namespace sim
