/*
 * Turns the text of script targets and queries into engine objects and typed field values, and
 * compares, writes or prints the results. A target is cut into a base path and a chain of
 * segments, the base is looked up in the loaded scenes, and each segment is read through the type
 * registry, its reference giving the object for the next one. Queries, field writes and object
 * arguments share that lookup. A lookup that fails fills the caller's error string and returns
 * null or false, so the first failure stops the chain and its text reaches the caller. Frames
 * advances the engine, then gathers log lines, then checks the watched queries, so a watch sees
 * the state after the frame.
 */
#include "app/sim/Session.h"

#include <climits>
#include <cmath>
#include <iostream>
#include <system_error>

#include "app/sim/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Window.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIControl.h"

namespace fs = std::filesystem;

namespace sim {

using Kind = eng::FieldValue::Kind;

// languageSet separates a run that left the variable alone from one that changed it. After a
// change, an empty languageBefore means the variable did not exist, so it is unset rather than set
// to an empty string.
Session::~Session() {
  if (languageSet) {
    if (languageBefore) setenv("TRUCK_LANGUAGE", languageBefore->c_str(), 1);
    else unsetenv("TRUCK_LANGUAGE");
  }
  if (!tempDir.empty()) {
    eng::PlayerPrefs::Open(":memory:");  // let go of the file first
    // With an error_code, remove_all reports a file system failure there instead of throwing. An
    // exception leaving a destructor would end the process.
    std::error_code ec;
    fs::remove_all(tempDir, ec);
  }
}

// ---- reporting ---------------------------------------------------------------------------------
void Session::PullLog() {
  for (auto& l : eng::TakeLogLines()) logLines.push_back(std::move(l));
  // Bounds memory when a script runs long without clearing the lines. At 100001 lines the oldest
  // 50000 go and 50001 stay, so the costly shift at the front happens rarely and not on each new
  // line.
  if (logLines.size() > 100000) logLines.erase(logLines.begin(), logLines.begin() + 50000);
}

// Returns the status as well as printing, so a command can report and leave in one statement:
// return Fail(...).
int Session::Fail(const std::string& msg) {
  err << "line " << line << ": " << msg << "\n";
  return kScriptError;
}

// before is an index into logLines, from the time before the command ran. The log is pulled first
// so that lines the command itself caused are included. The first follows a colon and later ones a
// semicolon; with none, the message ends at "did not take".
void Session::NoteRefusal(const std::string& cmd, size_t before) {
  PullLog();
  err << "line " << line << ": " << cmd << " did not take";
  for (size_t i = before; i < logLines.size(); ++i) err << (i == before ? ": " : "; ") << logLines[i];
  err << "\n";
}

// ---- objects -----------------------------------------------------------------------------------
namespace {

// Active objects first, as the engine's own look-ups see them; then inactive ones.
template <class Pred> eng::GameObject* FindFirst(Pred pred) {
  for (bool inactive : {false, true})
    for (eng::GameObject* g : eng::AllLoadedObjects(inactive))
      if (pred(g)) return g;
  return nullptr;
}

// Splits at the first dot, so a component name cannot contain one. "Truck.wheels[2]" gives
// component "Truck", member "wheels" and index 2. Without brackets seg.index is left as it was,
// which is -1 for a fresh Segment; code further on takes that to mean the whole field.
bool ParseSegment(std::string_view s, Segment& seg, std::string& error) {
  const size_t dot = s.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= s.size()) {
    error = "expected <Component>.<field> after ':', got '" + std::string(s) + "'";
    return false;
  }
  seg.component = std::string(s.substr(0, dot));
  std::string_view m = s.substr(dot + 1);
  if (size_t br = m.find('['); br != std::string_view::npos) {
    if (m.back() != ']') {
      error = "expected [index] at the end of '" + std::string(s) + "'";
      return false;
    }
    // The closing bracket was checked just above, so it lies after the opening one and the length
    // cannot wrap below zero. For "wheels[2]", br is 6 and the size 9, leaving one character, "2".
    std::string_view num = m.substr(br + 1, m.size() - br - 2);
    SimValue n;
    if (!ParseNumber(num, n) || n.kind != Kind::Int || n.i < 0) {
      error = "bad index in '" + std::string(s) + "'";
      return false;
    }
    seg.index = static_cast<int>(n.i);
    m = m.substr(0, br);
  }
  seg.member = std::string(m);
  if (seg.member.empty()) {
    error = "empty field name in '" + std::string(s) + "'";
    return false;
  }
  return true;
}

// "<base>:<C>.<f>[i]:<D>.<g>" into the base path and its reference chain.
bool ParseTarget(std::string_view s, std::string& base, std::vector<Segment>& chain, std::string& error) {
  // With no colon, find gives npos and substr takes the whole text as the base, leaving the chain
  // empty.
  size_t colon = s.find(':');
  base = std::string(s.substr(0, colon));
  chain.clear();
  if (base.empty()) {
    error = "empty path in '" + std::string(s) + "'";
    return false;
  }
  while (colon != std::string_view::npos) {
    const size_t next = s.find(':', colon + 1);
    Segment seg;
    // The last segment runs to the end of the text, the others to the next colon. In
    // "A/B:C.f:D.g[2]" the colons are at 3 and 7, so the first segment is 3 characters from 4,
    // "C.f", and the second is "D.g[2]".
    if (!ParseSegment(s.substr(colon + 1, next == std::string_view::npos ? next : next - colon - 1), seg, error))
      return false;
    chain.push_back(std::move(seg));
    colon = next;
  }
  return true;
}

std::string SegmentName(const Segment& s) {
  return s.component + "." + s.member + (s.index >= 0 ? "[" + std::to_string(s.index) + "]" : "");
}

// "list<Ref>" has 9 characters; dropping the 5 of "list<" and the closing bracket leaves 3, "Ref".
// A type that is not a list gives an empty name.
std::string ElementType(const std::string& listType) {
  return listType.rfind("list<", 0) == 0 ? listType.substr(5, listType.size() - 6) : "";
}

}  // namespace

// A lone "#" or "@" is shorter than two characters and is looked up as an ordinary path. For
// ordinary paths both scenes are tried with inactive off before either is tried with it on, so an
// active object in the persistent scene wins over an inactive one in the active scene.
eng::GameObject* Session::FindBase(const std::string& path, std::string& error) {
  const bool byTag = path.size() > 1 && path[0] == '#', byType = path.size() > 1 && path[0] == '@';
  if (!byTag && !byType) {
    eng::Engine& e = eng::Engine::Get();
    for (bool inactive : {false, true}) {
      if (eng::GameObject* g = e.activeScene().Find(path, inactive)) return g;
      if (eng::GameObject* g = e.persistentScene().Find(path, inactive)) return g;
    }
    error = "no object at " + path;
    return nullptr;
  }
  // "#Tag/rest": the first tagged object, then the rest walks its children by the same rule.
  const size_t slash = path.find('/');
  // In "#Player/Wheel" the slash is at 7, so 6 characters from position 1 give "Player".
  const std::string head = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  eng::GameObject* g = nullptr;
  if (byTag) {
    g = FindFirst([&](eng::GameObject* o) { return o->tag == head; });
    if (!g) error = "no object tagged " + head;
  } else {
    const eng::TypeInfo* type = eng::TypeRegistry::Find(head);
    if (!type || !type->isComponent) {
      error = "no component type named " + head;
      return nullptr;
    }
    // IsA also accepts types derived from the named one, so "@Base" can find an object that
    // carries a subclass.
    g = FindFirst([&](eng::GameObject* o) {
      for (auto& c : o->components())
        if (c->type() && c->type()->IsA(*type)) return true;
      return false;
    });
    if (!g) error = "no object carries a " + type->name;
  }
  // Either nothing matched and error is already set, or the path was the tag or type alone. Beyond
  // this point the rest is searched under this one match; if it is not there the lookup fails, and
  // no second object with the same tag or type is tried.
  if (!g || slash == std::string::npos) return g;
  eng::Transform* t = g->transform()->Find(std::string_view(path).substr(slash + 1));
  if (!t) error = "no object at " + path + " (under " + ObjectPath(g) + ")";
  return t ? t->gameObject() : nullptr;
}

eng::Component* Session::FindComponent(eng::GameObject* g, const std::string& typeName, std::string& error) {
  const eng::TypeInfo* type = eng::TypeRegistry::Find(typeName);
  if (!type || !type->isComponent) {
    error = "no component type named " + typeName;
    return nullptr;
  }
  // The object's transform is taken from transform() when it is of the wanted type. A transform
  // type it does not match goes on to the ordinary lookup by name.
  if (type->isTransform && g->transform()->type() && g->transform()->type()->IsA(*type)) return g->transform();
  eng::Component* c = g->GetComponentByTypeName(typeName);
  if (!c) error = ObjectPath(g) + " has no " + typeName;
  return c;
}

// Each pass replaces g with the object its segment's reference points to, so later segments are
// read on that object. A null g ends the loop with error set. An empty chain returns the base
// object itself.
eng::GameObject* Session::Resolve(const std::string& pathText, std::string& error) {
  std::string base;
  std::vector<Segment> chain;
  if (!ParseTarget(pathText, base, chain, error)) return nullptr;
  eng::GameObject* g = FindBase(base, error);
  for (size_t i = 0; g && i < chain.size(); ++i) {
    SimValue v;
    if (!ReadMember(g, chain[i], v, error)) return nullptr;
    if (v.kind != Kind::Ref) {
      error = SegmentName(chain[i]) + " is not a reference";
      return nullptr;
    }
    eng::GameObject* from = g;
    // A reference may name a component; OwnerOf turns it into the object that carries it, which is
    // what the next segment needs.
    g = OwnerOf(v.ref.get());
    if (!g) error = "the reference " + SegmentName(chain[i]) + " of " + ObjectPath(from) + " is None";
  }
  return g;
}

bool Session::SplitTarget(const std::string& text, eng::GameObject*& g, Segment& last, std::string& error) {
  std::string base;
  std::vector<Segment> chain;
  if (!ParseTarget(text, base, chain, error)) return false;
  if (chain.empty()) {
    error = "expected <path>:<Component>.<field>, got '" + text + "'";
    return false;
  }
  last = chain.back();
  // Cuts off the last segment and follows the rest. For "A:C.f:D.g" this resolves "A:C.f", so g is
  // the object that f refers to and last is D.g, still unread, for the caller to read or write.
  // The chain is known not to be empty here, so rfind finds a colon.
  g = Resolve(text.substr(0, text.rfind(':')), error);
  return g != nullptr;
}

// ---- fields ------------------------------------------------------------------------------------
namespace {
const eng::FieldInfo* FindField(eng::Component* c, const Segment& s, std::string& error) {
  const eng::FieldInfo* f = c->type() ? c->type()->FindField(s.member) : nullptr;
  if (!f) error = s.component + " has no field " + s.member;
  return f;
}
// Callers must first check that the index is not negative: -1 means no index, and the cast would
// turn it into a huge number.
bool PastTheEnd(const Segment& s, size_t size, std::string& error) {
  if (static_cast<size_t>(s.index) < size) return false;
  error = s.component + "." + s.member + "[" + std::to_string(s.index) + "] is past the end (" + std::to_string(size) +
          " elements)";
  return true;
}
}  // namespace

bool Session::ReadMember(eng::GameObject* g, const Segment& s, SimValue& out, std::string& error) {
  eng::Component* c = FindComponent(g, s.component, error);
  if (!c) return false;
  const eng::FieldInfo* f = FindField(c, s, error);
  if (!f) return false;
  eng::FieldValue v = f->get(c);
  if (s.index >= 0) {
    if (v.kind != Kind::List) {
      error = s.component + "." + s.member + " is not a list";
      return false;
    }
    if (PastTheEnd(s, v.items.size(), error)) return false;
    // The element lives inside v, so it is copied into a temporary before v is overwritten;
    // assigning it directly would read from the list being replaced.
    v = eng::FieldValue(v.items[s.index]);
  }
  out = SimValue(std::move(v));
  return true;
}

bool Session::ForField(const SimValue& v, const std::string& typeName, eng::FieldValue& out, std::string& error) {
  if (v.extra == SimValue::Extra::Absent) {
    error = "cannot set a field to absent";
    return false;
  }
  // A reference field takes a bare word or a quoted string as a path and needs it to resolve now.
  // None is not path-like and passes through below unchanged.
  if (typeName == "Ref" && v.pathLike()) {
    eng::GameObject* g = Resolve(v.s, error);
    if (!g) return false;
    out = eng::FieldValue::OfRef(g);
    return true;
  }
  if (v.word()) {
    error = "'" + v.s + "' is not a value (strings go in double quotes)";
    return false;
  }
  // Copies the FieldValue part and drops extra. Nothing is lost, since absent and bare words have
  // been turned away above.
  out = v;
  return true;
}

bool Session::WriteMember(eng::GameObject* g, const Segment& s, const SimValue& v, std::string& error) {
  eng::Component* c = FindComponent(g, s.component, error);
  if (!c) return false;
  const eng::FieldInfo* f = FindField(c, s, error);
  if (!f) return false;
  if (!f->writable()) {
    error = s.component + "." + s.member + " is read-only";
    return false;
  }
  eng::FieldValue value;
  if (s.index >= 0) {
    // One element: the whole list read, the element changed, the list written back.
    value = f->get(c);
    if (value.kind != Kind::List) {
      error = s.component + "." + s.member + " is not a list";
      return false;
    }
    if (PastTheEnd(s, value.items.size(), error)) return false;
    // The change is made in a local copy of the list. If the conversion fails, set is not reached
    // and the component keeps its old list.
    if (!ForField(v, ElementType(f->typeName), value.items[s.index], error)) return false;
  } else if (!ForField(v, f->typeName, value, error)) {
    return false;
  }
  std::string why;
  // The setter has the last word on the value; its reason is prefixed with the component and field
  // so the script's author sees which write was refused.
  if (!f->set(c, value, why)) {
    error = s.component + "." + s.member + ": " + why;
    return false;
  }
  return true;
}

// ---- queries -----------------------------------------------------------------------------------
void Session::PrefValue(const std::string& key, SimValue& v) {
  v = SimValue{};
  if (!eng::PlayerPrefs::HasKey(key)) {
    v.extra = SimValue::Extra::Absent;
    return;
  }
  // The store answers the default for an entry of the other type: two different defaults
  // agreeing means the entry is an int.
  const int a = eng::PlayerPrefs::GetInt(key, INT_MIN), b = eng::PlayerPrefs::GetInt(key, INT_MAX);
  // A stored int 5 answers 5 to both calls and is an Int. A stored float answers INT_MIN and
  // INT_MAX, which differ, so it is read again as a float. Even a stored INT_MIN works, as both
  // calls then return it.
  v = SimValue(a == b ? eng::FieldValue::OfInt(a) : eng::FieldValue::OfFloat(eng::PlayerPrefs::GetFloat(key)));
}

bool Session::Query(const std::vector<Token>& t, size_t from, size_t to, SimValue& v, std::string& error) {
  if (from >= to) {
    error = "expected a query";
    return false;
  }
  // A quoted first token gives an empty head, so it matches no keyword and is read as a target.
  // That is how a script reaches an object whose name is a query word.
  const std::string& head = t[from].quoted ? std::string() : t[from].text;
  if (head == "prefs") {
    if (to - from != 2) {
      error = "expected prefs <key>";
      return false;
    }
    PrefValue(t[from + 1].text, v);
    return true;
  }
  // The word counts as this query when it stands alone. With more tokens after it, it falls
  // through and becomes the start of a path with spaces.
  if (head == "scene" && to - from == 1) {
    v = SimValue(eng::FieldValue::OfInt(eng::Engine::Get().activeScene().buildIndex()));
    return true;
  }
  if (head == "active") {
    eng::GameObject* g = Resolve(Join(t, from + 1, to), error);
    if (!g) return false;
    v = SimValue(eng::FieldValue::OfBool(g->activeInHierarchy()));
    return true;
  }
  if (head == "distance") {
    // Metres between two objects' world positions (quote a path with spaces).
    if (to - from != 3) {
      error = "expected distance <path> <path>";
      return false;
    }
    eng::GameObject* a = Resolve(t[from + 1].text, error);
    // The second path is not tried when the first fails, so error still names the first.
    eng::GameObject* b = a ? Resolve(t[from + 2].text, error) : nullptr;
    if (!b) return false;
    v = SimValue(eng::FieldValue::OfFloat((a->transform()->position() - b->transform()->position()).magnitude()));
    return true;
  }
  if (head == "quit" && to - from == 1) {
    // True once something answered "yes, quit" (the game would have ended).
    v = SimValue(eng::FieldValue::OfBool(eng::Window::quitRequested()));
    return true;
  }
  if (head == "focus" && to - from == 1) {
    // The path of the control the keys and the pad have focused ("" when none).
    eng::Selectable* f = eng::UIFocus::Focused();
    v = SimValue(eng::FieldValue::OfString(f ? ObjectPath(f->gameObject()) : ""));
    return true;
  }
  if (head == "text") {
    eng::GameObject* g = Resolve(Join(t, from + 1, to), error);
    if (!g) return false;
    v = SimValue(eng::FieldValue::OfString(eng::ui::TextOf(g)));
    return true;
  }
  eng::GameObject* g = nullptr;
  Segment last;
  // No keyword matched, so the tokens are joined again with single spaces and read as one target;
  // a path with single spaces therefore needs no quotes.
  if (!SplitTarget(Join(t, from, to), g, last, error)) return false;
  return ReadMember(g, last, v, error);
}

bool Session::SameObject(const SimValue& ref, const SimValue& want) {
  eng::GameObject* have = OwnerOf(ref.ref.get());
  // Plain None matches a reference that leads to no object. Absent does not count as None here.
  if (want.kind == Kind::None && want.extra == SimValue::Extra::Plain) return have == nullptr;
  if (!want.pathLike()) return false;
  std::string ignored;
  eng::GameObject* g = Resolve(want.s, ignored);
  // When the wanted path does not resolve, the object's own full path from its root is compared as
  // text. An empty reference does not equal a path that finds nothing.
  return g ? g == have : (have && ObjectPath(have) == want.s);
}

bool Session::Compare(const SimValue& a, const std::string& op, const SimValue& b) {
  const bool eq = op == "==" || op == "~=";
  // Turns one equality result into the answer for op: "!=" inverts it, "==" and "~=" pass it on.
  // Any ordering operator gives false, so True < False does not hold and is not an error.
  auto same = [&](bool s) { return op == "!=" ? !s : eq && s; };
  if (a.kind == Kind::Ref) return same(SameObject(a, b));
  // Handled before the kinds are looked at, so a missing key equals absent and nothing else, not
  // even 0.
  if (a.extra == SimValue::Extra::Absent || b.extra == SimValue::Extra::Absent)
    return same(a.extra == b.extra);
  // A Bool equals only a Bool: True == 1 is false and True != 1 is true.
  if (a.kind == Kind::Bool || b.kind == Kind::Bool) return same(a.kind == b.kind && a.b == b.b);
  if (a.numeric() && b.numeric()) {
    double x = a.number(), y = b.number();
    if (a.kind == Kind::Float || b.kind == Kind::Float) {
      // Fields are floats: compare at float precision so "0.1" written and read back is equal.
      x = static_cast<float>(x);
      y = static_cast<float>(y);
    }
    if (op == "==") return x == y;
    if (op == "!=") return x != y;
    if (op == "<") return x < y;
    if (op == "<=") return x <= y;
    if (op == ">") return x > y;
    if (op == ">=") return x >= y;
    // What is left is "~=", with a fixed margin of 0.001 whatever the size of the numbers: 1.0005
    // ~= 1 holds, 1.002 ~= 1 does not.
    return std::fabs(x - y) <= 1e-3;
  }
  if (a.kind == Kind::Floats && b.kind == Kind::Floats) {
    // Vectors of different lengths are unequal, and the size test also keeps the loop inside both.
    // The margin applies to each component separately, not to the distance between the vectors.
    bool s = a.floats.size() == b.floats.size();
    for (size_t i = 0; s && i < a.floats.size(); ++i)
      s = op == "~=" ? std::fabs(a.floats[i] - b.floats[i]) <= 1e-3 : a.floats[i] == b.floats[i];
    return same(s);
  }
  // The right side may be a bare word, so a one-word text can be compared without quotes. Ordering
  // goes by character code, which puts "Z" before "a".
  if (a.kind == Kind::String && b.pathLike()) {
    if (eq) return a.s == b.s;
    if (op == "!=") return a.s != b.s;
    if (op == "<") return a.s < b.s;
    if (op == "<=") return a.s <= b.s;
    if (op == ">") return a.s > b.s;
    return a.s >= b.s;
  }
  // For kinds without a rule of their own, two values are equal when kind, extra and printed form
  // agree.
  return same(a.kind == b.kind && a.extra == b.extra && Format(a) == Format(b));
}

// ---- arguments ---------------------------------------------------------------------------------
bool Session::ArgValue(const SimValue& v, eng::ArgKind kind, eng::Value& out, std::string& error) {
  using K = eng::ArgKind;
  const bool plain = v.extra == SimValue::Extra::Plain;
  switch (kind) {
    // A callee without a parameter gets an empty value, and whatever the script wrote is ignored.
    case K::None: out = {}; return true;
    case K::Int:
      // The test is on the value and not the kind, so a Float of 3.0 passes as 3 while 2.5 is
      // refused.
      if (v.numeric() && v.number() == std::floor(v.number())) return out = eng::Value(static_cast<int>(v.number())), true;
      error = "expected a whole number, got " + Format(v);
      return false;
    case K::Float:
      if (v.numeric()) return out = eng::Value(static_cast<float>(v.number())), true;
      error = "expected a number, got " + Format(v);
      return false;
    case K::Bool:
      if (v.kind == Kind::Bool) return out = eng::Value(v.b), true;
      error = "expected True or False, got " + Format(v);
      return false;
    case K::String:
      if (v.pathLike()) return out = eng::Value(v.s), true;
      // A number is accepted where text is wanted and is passed in the form Format prints.
      if (v.numeric()) return out = eng::Value(Format(v)), true;
      error = "expected a string, got " + Format(v);
      return false;
    case K::Object:
      if (v.kind == Kind::None && plain) return out = eng::Value(static_cast<eng::Object*>(nullptr)), true;
      if (v.pathLike()) {
        eng::GameObject* g = Resolve(v.s, error);
        if (!g) return false;
        out = eng::Value(static_cast<eng::Object*>(g));
        return true;
      }
      error = "expected an object path, got " + Format(v);
      return false;
  }
  return false;
}

bool Session::MessageArg(const SimValue& v, eng::Value& out, std::string& error) {
  // No parameter type is known here, so the value's own kind decides. A bare word is taken as an
  // object path and must resolve, while a quoted string stays text.
  if (v.word()) return ArgValue(v, eng::ArgKind::Object, out, error);
  if (v.extra == SimValue::Extra::Plain) switch (v.kind) {
      case Kind::None: out = {}; return true;
      case Kind::Bool: out = eng::Value(v.b); return true;
      case Kind::Int: out = eng::Value(static_cast<int>(v.i)); return true;
      case Kind::Float: out = eng::Value(static_cast<float>(v.f)); return true;
      case Kind::String: out = eng::Value(v.s); return true;
      // Lists, vectors and other kinds leave the switch and reach the error below.
      default: break;
    }
  error = "a message takes a number, True/False, a string or an object, got " + Format(v);
  return false;
}

// ---- time --------------------------------------------------------------------------------------
int Session::Frames(int n, float dt) {
  for (int i = 0; i < n; ++i) {
    eng::Engine::Get().Frame(dt);
    // Pulled after each frame, so log lines are collected, and the cap on them applied, during a
    // long run too.
    PullLog();
    if (!watches.empty()) Watch();
  }
  return kAllHeld;
}

void Session::Watch() {
  bool printed = false;
  for (auto& [tokens, last] : watches) {
    SimValue v;
    std::string error;
    // A query that fails counts as having no value, and its error is dropped, so a watch may name
    // an object that does not exist yet.
    std::string now = Query(tokens, 0, tokens.size(), v, error) ? Format(v) : "";
    if (now == last) continue;
    // Stored even when empty, so a value that comes back is printed again: 5, then the object
    // gone, then 5 prints two lines.
    last = now;
    if (now.empty()) continue;
    out << Join(tokens, 0, tokens.size()) << " = " << now << "\n";
    printed = true;
  }
  if (printed) out.flush();
}

}  // namespace sim
