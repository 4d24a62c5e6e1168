#include "app/sim/ScriptRunner.h"

#include "app/cli/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/prefs/PrefStore.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"
#include "engine/systems/Systems.h"

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UISystem.h"
#include "game/autopilot/Autopilot.h"

namespace fs = std::filesystem;
using eng::json;

namespace sim {

// ---- options -----------------------------------------------------------------------------------
std::optional<int> ParseOptions(const std::vector<std::string>& args, Options& o, std::ostream& out,
                                std::ostream& err) {
  CLI::App app("The headless runner: loads scenes and drives them from a script, one command a line "
               "(`help` in a script lists the commands).",
               "truckgame-sim");
  app.add_option("--data", o.dataDir, "data folder (default: the engine's)")
      ->check(cli::NotEmpty())
      ->check(CLI::ExistingDirectory);
  app.add_option("--prefs", o.prefsPath, "preference store (default: a fresh one in a temporary folder)")
      ->check(cli::NotEmpty());
  app.add_option("--seed", o.seed, "seed of the one random generator (default 0, so runs repeat)");
  app.add_option("--lang", o.language, "the device language the game is told, as an English name (German)")
      ->check(cli::NotEmpty());
  app.add_flag("--verbose", o.verbose, "echo the platform log as it is written");
  app.add_option("script", o.scriptPath, "the script file; - or none: standard input");
  return cli::Parse(app, args, out, err);
}

namespace {

// ---- script tokens -----------------------------------------------------------------------------
struct Token {
  std::string text;
  bool quoted = false;  // the whole token was one "..." string
};

// Splits a line into tokens. "..." groups (with \" and \\), (...) groups a vector, a '#' at the
// start of the line or followed by a space starts a comment (so "#Tag" paths stay paths).
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
  size_t i = 0;
  const size_t n = line.size();
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (i < n) {
    while (i < n && space(line[i])) ++i;
    if (i >= n) break;
    if (line[i] == '#' && (out.empty() || i + 1 >= n || space(line[i + 1]))) break;
    Token t;
    bool sawQuote = false, sawOther = false;
    while (i < n && !space(line[i])) {
      char c = line[i];
      if (c == '"') {
        sawQuote = true;
        ++i;
        bool closed = false;
        while (i < n) {
          if (line[i] == '\\' && i + 1 < n) {
            t.text += line[i + 1];
            i += 2;
          } else if (line[i] == '"') {
            ++i;
            closed = true;
            break;
          } else {
            t.text += line[i++];
          }
        }
        if (!closed) {
          error = "unclosed quote";
          return false;
        }
      } else if (c == '(') {
        sawOther = true;
        size_t close = line.find(')', i);
        if (close == std::string_view::npos) {
          error = "unclosed '('";
          return false;
        }
        t.text.append(line.substr(i, close + 1 - i));
        i = close + 1;
      } else {
        sawOther = true;
        t.text += c;
        ++i;
      }
    }
    t.quoted = sawQuote && !sawOther;
    out.push_back(std::move(t));
  }
  return true;
}

std::string Join(const std::vector<Token>& t, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < t.size(); ++i) {
    if (i > from) s += ' ';
    s += t[i].text;
  }
  return s;
}

// ---- values ------------------------------------------------------------------------------------
// A named member of a Struct value. A struct of its own rather than a std::pair: a pair of an
// incomplete SimValue inside SimValue does not compile with clang's checks of pair's constructors.
struct SimField;
struct SimValue {
  enum Kind { None, Absent, Bool, Int, Float, String, Word, Vector, Ref, List, Struct } kind = None;
  bool b = false;
  double num = 0;
  std::string str;              // String, Word (an unquoted word: a path where one is wanted)
  std::vector<float> vec;       // Vector
  eng::Ref<eng::Object> ref;    // Ref (None when null)
  std::vector<SimValue> items;  // List
  std::vector<SimField> fields;  // Struct

  bool numeric() const { return kind == Int || kind == Float; }
};
struct SimField {
  std::string name;
  SimValue value;
};

std::string ObjectPath(const eng::GameObject* go) {
  std::string p = go->name;
  for (eng::Transform* t = go->transform()->parent(); t; t = t->parent()) p = t->gameObject()->name + "/" + p;
  return p;
}

eng::GameObject* OwnerOf(eng::Object* o) {
  if (!o) return nullptr;
  if (auto g = dynamic_cast<eng::GameObject*>(o)) return g;
  if (auto c = dynamic_cast<eng::Component*>(o)) return c->gameObject();
  return nullptr;
}

// Shortest round-trip form; -0 reads as 0 (an Euler angle of -0 is no news to anyone).
std::string FormatFloat(double v) { return eng::ToString(v == 0 ? 0.f : static_cast<float>(v)); }

std::string Format(const SimValue& v) {
  switch (v.kind) {
    case SimValue::None: return "None";
    case SimValue::Absent: return "absent";
    case SimValue::Bool: return eng::ToString(v.b);
    case SimValue::Int: return std::to_string(static_cast<long long>(v.num));
    case SimValue::Float: return FormatFloat(v.num);
    case SimValue::String: {
      std::string s = "\"";
      for (char c : v.str) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
      }
      return s + "\"";
    }
    case SimValue::Word: return v.str;
    case SimValue::Vector: {
      std::string s = "(";
      for (size_t i = 0; i < v.vec.size(); ++i) s += (i ? ", " : "") + FormatFloat(v.vec[i]);
      return s + ")";
    }
    case SimValue::Ref: {
      eng::GameObject* g = OwnerOf(v.ref.get());
      return g ? ObjectPath(g) : "None";
    }
    case SimValue::List: {
      std::string s = "[";
      for (size_t i = 0; i < v.items.size(); ++i) s += (i ? ", " : "") + Format(v.items[i]);
      return s + "]";
    }
    case SimValue::Struct: {
      std::string s = "{";
      for (size_t i = 0; i < v.fields.size(); ++i)
        s += (i ? ", " : "") + v.fields[i].name + ": " + Format(v.fields[i].value);
      return s + "}";
    }
  }
  return "?";
}

bool ParseNumber(std::string_view s, SimValue& out) {
  if (s.empty()) return false;
  char c = s[0];
  if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')) return false;
  std::string str(s[0] == '+' ? s.substr(1) : s);
  bool isFloat = str.find_first_of(".eE") != std::string::npos;
  if (!isFloat) {
    long long v = 0;
    auto r = std::from_chars(str.data(), str.data() + str.size(), v);
    if (r.ec == std::errc() && r.ptr == str.data() + str.size() && v >= INT_MIN && v <= INT_MAX) {
      out.kind = SimValue::Int;
      out.num = static_cast<double>(v);
      return true;
    }
  }
  char* end = nullptr;
  double d = std::strtod(str.c_str(), &end);
  // Every field and argument is at most a float: a number past its range would be infinity there.
  if (end != str.c_str() + str.size() || !std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
  out.kind = SimValue::Float;
  out.num = d;
  return true;
}

// A number the script writes that no float can hold ("1e39", alone or in a vector), or "".
// strtod reads it as a finite double, so without this check it would become infinity on its way
// into a field, although "inf" itself is refused.
std::string NumberBeyondFloat(const Token& t) {
  if (t.quoted) return "";
  std::string_view s = t.text;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
  size_t from = 0;
  while (from <= s.size()) {
    size_t comma = std::min(s.find(',', from), s.size());
    std::string part(s.substr(from, comma - from));
    part.erase(0, part.find_first_not_of(" \t"));
    part.erase(part.find_last_not_of(" \t") + 1);
    if (!part.empty() && (std::isdigit(static_cast<unsigned char>(part[0])) || part[0] == '-' || part[0] == '+' ||
                          part[0] == '.')) {
      char* end = nullptr;
      double d = std::strtod(part.c_str(), &end);
      if (end == part.c_str() + part.size() && std::isfinite(d) && std::fabs(d) > FLT_MAX) return part;
    }
    from = comma + 1;
  }
  return "";
}

// A value as the script writes it: numbers, True/False, "strings", (x, y, z), None, absent.
// Anything else is a bare word, which commands read as a path where they want an object.
bool ParseLiteral(const Token& t, SimValue& out, std::string& error) {
  out = SimValue{};
  if (t.quoted) {
    out.kind = SimValue::String;
    out.str = t.text;
    return true;
  }
  const std::string& s = t.text;
  if (s == "True" || s == "true") {
    out.kind = SimValue::Bool;
    out.b = true;
  } else if (s == "False" || s == "false") {
    out.kind = SimValue::Bool;
    out.b = false;
  } else if (s == "None") {
    out.kind = SimValue::None;
  } else if (s == "absent") {
    out.kind = SimValue::Absent;
  } else if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    out.kind = SimValue::Vector;
    std::string inner = s.substr(1, s.size() - 2);
    std::stringstream ss(inner);
    std::string part;
    while (std::getline(ss, part, ',')) {
      part.erase(0, part.find_first_not_of(" \t"));
      part.erase(part.find_last_not_of(" \t") + 1);
      SimValue n;
      if (!ParseNumber(part, n)) {
        error = "bad vector " + s + ": '" + part + "' is not a number";
        return false;
      }
      out.vec.push_back(static_cast<float>(n.num));
    }
    if (out.vec.size() < 2 || out.vec.size() > 4) {
      error = "bad vector " + s + ": expected 2 to 4 numbers";
      return false;
    }
  } else if (!ParseNumber(s, out)) {
    out.kind = SimValue::Word;
    out.str = s;
  }
  return true;
}

// ---- targets: <path>:<Component>.<field>[i](:<Component>.<field>[i])* ----------------------------
struct Segment {
  std::string component, member;
  int index = -1;  // [i], or -1
};
struct Target {
  std::string base;
  std::vector<Segment> chain;
};

bool ParseSegment(std::string_view s, Segment& seg, std::string& error) {
  size_t dot = s.find('.');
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
    std::string_view num = m.substr(br + 1, m.size() - br - 2);
    int idx = -1;
    auto r = std::from_chars(num.data(), num.data() + num.size(), idx);
    if (r.ec != std::errc() || r.ptr != num.data() + num.size() || idx < 0) {
      error = "bad index in '" + std::string(s) + "'";
      return false;
    }
    seg.index = idx;
    m = m.substr(0, br);
  }
  seg.member = std::string(m);
  return !seg.member.empty() || (error = "empty field name in '" + std::string(s) + "'", false);
}

bool ParseTarget(std::string_view s, Target& t, std::string& error) {
  size_t colon = s.find(':');
  t.base = std::string(s.substr(0, colon));
  t.chain.clear();
  if (t.base.empty()) {
    error = "empty path in '" + std::string(s) + "'";
    return false;
  }
  while (colon != std::string_view::npos) {
    size_t next = s.find(':', colon + 1);
    Segment seg;
    if (!ParseSegment(s.substr(colon + 1, next == std::string_view::npos ? next : next - colon - 1), seg, error))
      return false;
    t.chain.push_back(std::move(seg));
    colon = next;
  }
  return true;
}

// Pose of a Transform, readable and settable by name (the transform keeps its pose in members,
// not in registered fields).
struct PoseField {
  const char* name;
  std::function<std::vector<float>(eng::Transform*)> get;
  std::function<void(eng::Transform*, const std::vector<float>&)> set;
  size_t arity;
};
std::vector<float> V3(const eng::Vec3& v) { return {v.x, v.y, v.z}; }
std::vector<float> Q4(const eng::Quat& q) { return {q.x, q.y, q.z, q.w}; }
eng::Vec3 ToV3(const std::vector<float>& v) { return {v[0], v[1], v[2]}; }
eng::Quat ToQ(const std::vector<float>& v) {
  return v.size() == 3 ? eng::Quat::Euler(v[0], v[1], v[2]) : eng::Quat{v[0], v[1], v[2], v[3]}.normalized();
}
const std::vector<PoseField>& PoseFields() {
  using T = eng::Transform*;
  using V = const std::vector<float>&;
  static const std::vector<PoseField> f = {
      {"position", [](T t) { return V3(t->position()); }, [](T t, V v) { t->SetPosition(ToV3(v)); }, 3},
      {"localPosition", [](T t) { return V3(t->localPosition()); }, [](T t, V v) { t->SetLocalPosition(ToV3(v)); }, 3},
      {"eulerAngles", [](T t) { return V3(t->eulerAngles()); }, [](T t, V v) { t->SetEulerAngles(ToV3(v)); }, 3},
      {"localEulerAngles", [](T t) { return V3(t->localEulerAngles()); },
       [](T t, V v) { t->SetLocalEulerAngles(ToV3(v)); }, 3},
      {"localScale", [](T t) { return V3(t->localScale()); }, [](T t, V v) { t->SetLocalScale(ToV3(v)); }, 3},
      {"lossyScale", [](T t) { return V3(t->lossyScale()); }, nullptr, 3},
      {"rotation", [](T t) { return Q4(t->rotation()); }, [](T t, V v) { t->SetRotation(ToQ(v)); }, 4},
      {"localRotation", [](T t) { return Q4(t->localRotation()); }, [](T t, V v) { t->SetLocalRotation(ToQ(v)); }, 4},
      {"forward", [](T t) { return V3(t->forward()); }, nullptr, 3},
  };
  return f;
}
const PoseField* FindPose(std::string_view name) {
  for (auto& p : PoseFields())
    if (name == p.name) return &p;
  return nullptr;
}

const char* kOps[] = {"==", "!=", "<=", ">=", "<", ">", "~="};
bool IsOp(const Token& t) {
  if (t.quoted) return false;
  for (const char* o : kOps)
    if (t.text == o) return true;
  return false;
}

}  // namespace

// ---- the runner --------------------------------------------------------------------------------
struct ScriptRunner::Impl {
  std::ostream& out;
  std::ostream& err;
  int line = 0;
  bool failedExpect = false;
  std::vector<std::string> logLines;  // since the last `log`
  fs::path tempDir;                   // the default store's folder, removed at the end
  // --lang sets the language override the platform query reads; the caller's value comes back at
  // the end, so runs in one process (the runner tests) do not leak it into each other.
  bool languageSet = false;
  std::optional<std::string> languageBefore;
  // Objects named by references while a field is being read or written.
  std::vector<eng::Ref<eng::Object>> refSlots;
  // `watch` queries and the value each printed last ("" while it had none).
  std::vector<std::pair<std::vector<Token>, std::string>> watches;


  Impl(std::ostream& o, std::ostream& e) : out(o), err(e) {}

  ~Impl() {
    if (languageSet) {
      if (languageBefore) setenv("TRUCK_LANGUAGE", languageBefore->c_str(), 1);
      else unsetenv("TRUCK_LANGUAGE");
    }
    if (!tempDir.empty()) {
      eng::PlayerPrefs::Open(":memory:");  // let go of the file first
      std::error_code ec;
      fs::remove_all(tempDir, ec);
    }
  }

  void PullLog() {
    for (auto& l : eng::TakeLogLines()) logLines.push_back(std::move(l));
    if (logLines.size() > 100000) logLines.erase(logLines.begin(), logLines.begin() + 50000);
  }

  // Faults: a message with the line; the caller returns kScriptError.
  int Fail(const std::string& msg) {
    err << "line " << line << ": " << msg << "\n";
    return kScriptError;
  }
  // Prints the log lines written since `before` as the reason a control did not take the input.
  void NoteRefusal(const std::string& cmd, size_t before) {
    PullLog();
    err << "line " << line << ": " << cmd << " did not take";
    for (size_t i = before; i < logLines.size(); ++i) err << (i == before ? ": " : "; ") << logLines[i];
    err << "\n";
  }
  int NotAvailable(const std::string& cmd) { return Fail(cmd + ": not available yet"); }

  // ---- objects -------------------------------------------------------------------------------
  static eng::GameObject* FindFirst(const std::function<bool(eng::GameObject*)>& pred) {
    // Active objects first, as the engine's own look-ups see them; then inactive ones.
    for (bool inactive : {false, true})
      for (eng::GameObject* g : eng::AllLoadedObjects(inactive))
        if (pred(g)) return g;
    return nullptr;
  }

  eng::GameObject* FindBase(const std::string& path, std::string& error) {
    eng::GameObject* g = nullptr;
    if (path.size() > 1 && path[0] == '#') {
      std::string tag = path.substr(1);
      g = FindFirst([&](eng::GameObject* o) { return o->tag == tag; });
      if (!g) error = "no object tagged " + tag;
    } else if (path.size() > 1 && path[0] == '@') {
      const eng::TypeInfo* type = eng::TypeRegistry::Find(path.substr(1));
      if (!type || !type->isComponent) {
        error = "no component type named " + path.substr(1);
        return nullptr;
      }
      g = FindFirst([&](eng::GameObject* o) {
        for (auto& c : o->components())
          if (c->type() && c->type()->IsA(*type)) return true;
        return false;
      });
      if (!g) error = "no object carries a " + type->name;
    } else {
      eng::Engine& e = eng::Engine::Get();
      for (bool inactive : {false, true}) {
        if ((g = e.activeScene().Find(path, inactive))) break;
        if ((g = e.persistentScene().Find(path, inactive))) break;
      }
      if (!g) error = "no object at " + path;
    }
    return g;
  }

  eng::Component* FindComponent(eng::GameObject* g, const std::string& typeName, std::string& error) {
    const eng::TypeInfo* type = eng::TypeRegistry::Find(typeName);
    if (!type || !type->isComponent) {
      error = "no component type named " + typeName;
      return nullptr;
    }
    if (type->isTransform) return g->transform();
    eng::Component* c = g->GetComponentByTypeName(typeName);
    if (!c) error = ObjectPath(g) + " has no " + typeName;
    return c;
  }

  // Resolves a path that may end in reference fields ("a:B.c:D.e[2]") to the object meant.
  eng::GameObject* Resolve(const std::string& pathText, std::string& error) {
    Target t;
    if (!ParseTarget(pathText, t, error)) return nullptr;
    eng::GameObject* g = FindBase(t.base, error);
    for (size_t i = 0; g && i < t.chain.size(); ++i) {
      const Segment& s = t.chain[i];
      std::string name = s.component + "." + s.member + (s.index >= 0 ? "[" + std::to_string(s.index) + "]" : "");
      SimValue v;
      if (!ReadMember(g, s, v, error)) return nullptr;
      if (v.kind != SimValue::Ref) {
        error = name + " is not a reference";
        return nullptr;
      }
      eng::GameObject* from = g;
      g = OwnerOf(v.ref.get());
      if (!g) error = "the reference " + name + " of " + ObjectPath(from) + " is None";
    }
    return g;
  }

  // ---- fields --------------------------------------------------------------------------------
  eng::SaveContext SaveCtx() {
    eng::SaveContext ctx;
    ctx.nameObject = [this](const eng::Object* o) -> json {
      refSlots.emplace_back(const_cast<eng::Object*>(o));
      return json{{"$sim", refSlots.size() - 1}};
    };
    return ctx;
  }

  SimValue FromJson(const json& j, const std::string& typeName) {
    SimValue v;
    if (typeName == "Ref") {
      v.kind = SimValue::Ref;
      if (j.is_object() && j.contains("$sim")) v.ref = refSlots.at(j["$sim"].get<size_t>());
      return v;
    }
    if (typeName.rfind("list<", 0) == 0 && j.is_array()) {
      std::string inner = typeName.substr(5, typeName.size() - 6);
      v.kind = SimValue::List;
      for (auto& e : j) v.items.push_back(FromJson(e, inner));
      return v;
    }
    if (typeName == "Vec2" || typeName == "Vec3" || typeName == "Vec4" || typeName == "Color" ||
        typeName == "Quat") {
      v.kind = SimValue::Vector;
      for (auto& e : j) v.vec.push_back(e.get<float>());
      return v;
    }
    if (typeName == "float" && j.is_number()) {
      v.kind = SimValue::Float;
      v.num = j.get<double>();
      return v;
    }
    if (j.is_object()) {
      v.kind = SimValue::Struct;
      const eng::TypeInfo* type = eng::TypeRegistry::Find(typeName);
      for (auto it = j.begin(); it != j.end(); ++it) {
        const eng::FieldInfo* f = type ? type->FindField(it.key()) : nullptr;
        v.fields.push_back({it.key(), FromJson(it.value(), f ? f->typeName : "")});
      }
      return v;
    }
    switch (j.type()) {
      case json::value_t::boolean: v.kind = SimValue::Bool; v.b = j.get<bool>(); break;
      case json::value_t::number_integer:
      case json::value_t::number_unsigned: v.kind = SimValue::Int; v.num = j.get<double>(); break;
      case json::value_t::number_float: v.kind = SimValue::Float; v.num = j.get<double>(); break;
      case json::value_t::string: v.kind = SimValue::String; v.str = j.get<std::string>(); break;
      case json::value_t::array:
        v.kind = SimValue::List;
        for (auto& e : j) v.items.push_back(FromJson(e, ""));
        break;
      default: v.kind = SimValue::None; break;
    }
    return v;
  }

  // Reads <Component>.<member>[i] of object g.
  bool ReadMember(eng::GameObject* g, const Segment& s, SimValue& out, std::string& error) {
    eng::Component* c = FindComponent(g, s.component, error);
    if (!c) return false;
    const eng::FieldInfo* f = c->type() ? c->type()->FindField(s.member) : nullptr;
    if (f) {
      eng::SaveContext ctx = SaveCtx();
      out = FromJson(f->save(c, ctx), f->typeName);
    } else if (const PoseField* p = c->type() && c->type()->isTransform ? FindPose(s.member) : nullptr) {
      out = SimValue{};
      out.kind = SimValue::Vector;
      out.vec = p->get(static_cast<eng::Transform*>(c));
    } else {
      error = s.component + " has no field " + s.member;
      return false;
    }
    if (s.index >= 0) {
      if (out.kind != SimValue::List) {
        error = s.component + "." + s.member + " is not a list";
        return false;
      }
      if (static_cast<size_t>(s.index) >= out.items.size()) {
        error = s.component + "." + s.member + "[" + std::to_string(s.index) + "] is past the end (" +
                std::to_string(out.items.size()) + " elements)";
        return false;
      }
      SimValue e = out.items[s.index];
      out = e;
    }
    return true;
  }

  // A script value as the json a field's codec reads. References travel as the object's slot.
  bool ToJson(const SimValue& v, const std::string& typeName, json& j, std::string& error) {
    bool isRef = typeName == "Ref";
    switch (v.kind) {
      case SimValue::None: j = nullptr; return true;
      case SimValue::Bool: j = v.b; return true;
      case SimValue::Int: j = static_cast<long long>(v.num); return true;
      case SimValue::Float: j = v.num; return true;
      case SimValue::Vector:
        j = json::array();
        for (float f : v.vec) j.push_back(f);
        return true;
      case SimValue::String:
      case SimValue::Word:
        if (isRef) {
          eng::GameObject* g = Resolve(v.str, error);
          if (!g) return false;
          refSlots.emplace_back(g);
          j = json{{"$sim", refSlots.size() - 1}};
          return true;
        }
        if (v.kind == SimValue::Word) {
          error = "'" + v.str + "' is not a value (strings go in double quotes)";
          return false;
        }
        j = v.str;
        return true;
      default: error = "cannot set a field to " + Format(v); return false;
    }
  }

  bool WriteMember(eng::GameObject* g, const Segment& s, const SimValue& v, std::string& error) {
    eng::Component* c = FindComponent(g, s.component, error);
    if (!c) return false;
    const eng::FieldInfo* f = c->type() ? c->type()->FindField(s.member) : nullptr;
    if (!f) {
      const PoseField* p = c->type() && c->type()->isTransform ? FindPose(s.member) : nullptr;
      if (!p) {
        error = s.component + " has no field " + s.member;
        return false;
      }
      if (!p->set) {
        error = s.component + "." + s.member + " cannot be set";
        return false;
      }
      if (v.kind != SimValue::Vector || (v.vec.size() != p->arity && !(p->arity == 4 && v.vec.size() == 3))) {
        error = s.component + "." + s.member + " takes a vector (x, y, z)" + (p->arity == 4 ? " of Euler degrees or (x, y, z, w)" : "");
        return false;
      }
      p->set(static_cast<eng::Transform*>(c), v.vec);
      return true;
    }
    json j;
    if (s.index >= 0) {
      // One element: read the whole list, change the element, write the list back.
      eng::SaveContext sctx = SaveCtx();
      j = f->save(c, sctx);
      if (!j.is_array()) {
        error = s.component + "." + s.member + " is not a list";
        return false;
      }
      if (static_cast<size_t>(s.index) >= j.size()) {
        error = s.component + "." + s.member + "[" + std::to_string(s.index) + "] is past the end (" +
                std::to_string(j.size()) + " elements)";
        return false;
      }
      std::string elem = f->typeName.rfind("list<", 0) == 0 ? f->typeName.substr(5, f->typeName.size() - 6) : "";
      if (!ToJson(v, elem, j[s.index], error)) return false;
    } else if (!ToJson(v, f->typeName, j, error)) {
      return false;
    }
    eng::LoadContext ctx;  // messages come out as ": .<field>[i]: <reason>"
    ctx.resolveObject = [this](const json& r) -> eng::GameObject* {
      if (r.is_object() && r.contains("$sim")) return OwnerOf(refSlots.at(r["$sim"].get<size_t>()).get());
      return nullptr;
    };
    f->load(c, j, ctx);
    ctx.RunDeferred();
    if (!ctx.errors.empty()) {
      const std::string& e = ctx.errors.front();
      size_t at = e.find(": ", 2);
      error = s.component + "." + s.member + ": " + (at == std::string::npos ? e : e.substr(at + 2));
      return false;
    }
    return true;
  }

  // Splits "<path>:<C>.<m>" into the object and the last segment.
  bool SplitTarget(const std::string& text, eng::GameObject*& g, Segment& last, std::string& error) {
    Target t;
    if (!ParseTarget(text, t, error)) return false;
    if (t.chain.empty()) {
      error = "expected <path>:<Component>.<field>, got '" + text + "'";
      return false;
    }
    last = t.chain.back();
    size_t cut = text.rfind(':');
    g = Resolve(text.substr(0, cut), error);
    return g != nullptr;
  }

  // ---- queries -------------------------------------------------------------------------------
  bool PrefValue(const std::string& key, SimValue& v) {
    v = SimValue{};
    if (!eng::PlayerPrefs::HasKey(key)) {
      v.kind = SimValue::Absent;
      return true;
    }
    // The store answers the default for an entry of the other type: two different defaults
    // agreeing means the entry is an int.
    int a = eng::PlayerPrefs::GetInt(key, INT_MIN), b = eng::PlayerPrefs::GetInt(key, INT_MAX);
    if (a == b) {
      v.kind = SimValue::Int;
      v.num = a;
    } else {
      v.kind = SimValue::Float;
      v.num = eng::PlayerPrefs::GetFloat(key);
    }
    return true;
  }

  // A query: <path>:<C>.<f>, prefs <key>, active <path>, scene, text <path>, distance <path> <path>.
  bool Query(const std::vector<Token>& t, size_t from, size_t to, SimValue& v, std::string& error) {
    if (from >= to) {
      error = "expected a query";
      return false;
    }
    const std::string& head = t[from].text;
    if (!t[from].quoted && head == "prefs") {
      if (to - from != 2) {
        error = "expected prefs <key>";
        return false;
      }
      return PrefValue(t[from + 1].text, v);
    }
    if (!t[from].quoted && head == "scene" && to - from == 1) {
      v.kind = SimValue::Int;
      v.num = eng::Engine::Get().activeScene().buildIndex();
      return true;
    }
    if (!t[from].quoted && head == "active") {
      eng::GameObject* g = Resolve(Join(t, from + 1, to), error);
      if (!g) return false;
      v.kind = SimValue::Bool;
      v.b = g->activeInHierarchy();
      return true;
    }
    if (!t[from].quoted && head == "distance") {
      // Metres between two objects' world positions (quote a path with spaces).
      if (to - from != 3) {
        error = "expected distance <path> <path>";
        return false;
      }
      eng::GameObject* a = Resolve(t[from + 1].text, error);
      eng::GameObject* b = a ? Resolve(t[from + 2].text, error) : nullptr;
      if (!b) return false;
      v.kind = SimValue::Float;
      v.num = (a->transform()->position() - b->transform()->position()).magnitude();
      return true;
    }
    if (!t[from].quoted && head == "text") {
      eng::GameObject* g = Resolve(Join(t, from + 1, to), error);
      if (!g) return false;
      v.kind = SimValue::String;
      v.str = eng::ui::TextOf(g);
      return true;
    }
    eng::GameObject* g = nullptr;
    Segment last;
    if (!SplitTarget(Join(t, from, to), g, last, error)) return false;
    return ReadMember(g, last, v, error);
  }

  // ---- comparisons ---------------------------------------------------------------------------
  bool SameObject(const SimValue& ref, const SimValue& want) {
    eng::GameObject* have = OwnerOf(ref.ref.get());
    if (want.kind == SimValue::None) return have == nullptr;
    if (want.kind != SimValue::String && want.kind != SimValue::Word) return false;
    std::string ignored;
    eng::GameObject* g = Resolve(want.str, ignored);
    return g ? g == have : (have && ObjectPath(have) == want.str);
  }

  bool Compare(const SimValue& a, const std::string& op, const SimValue& b) {
    const bool eq = op == "==" || op == "~=";
    if (a.kind == SimValue::Ref) {
      bool same = SameObject(a, b);
      return op == "!=" ? !same : eq && same;
    }
    if (a.kind == SimValue::Bool || b.kind == SimValue::Bool) {
      bool same = a.kind == b.kind && a.b == b.b;
      return op == "!=" ? !same : eq && same;
    }
    if (a.numeric() && b.numeric()) {
      double x = a.num, y = b.num;
      if (a.kind == SimValue::Float || b.kind == SimValue::Float) {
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
      return std::fabs(x - y) <= 1e-3;
    }
    if (a.kind == SimValue::Vector && b.kind == SimValue::Vector) {
      bool same = a.vec.size() == b.vec.size();
      for (size_t i = 0; same && i < a.vec.size(); ++i)
        same = op == "~=" ? std::fabs(a.vec[i] - b.vec[i]) <= 1e-3 : a.vec[i] == b.vec[i];
      return op == "!=" ? !same : eq && same;
    }
    if (a.kind == SimValue::String && (b.kind == SimValue::String || b.kind == SimValue::Word)) {
      if (op == "==" || op == "~=") return a.str == b.str;
      if (op == "!=") return a.str != b.str;
      if (op == "<") return a.str < b.str;
      if (op == "<=") return a.str <= b.str;
      if (op == ">") return a.str > b.str;
      return a.str >= b.str;
    }
    bool same = a.kind == b.kind && Format(a) == Format(b);
    return op == "!=" ? !same : eq && same;
  }

  // ---- argument values for call / send -------------------------------------------------------
  bool ArgValue(const SimValue& v, eng::ArgKind kind, eng::Value& out, std::string& error) {
    using K = eng::ArgKind;
    switch (kind) {
      case K::None: out = {}; return true;
      case K::Int:
        if (v.numeric() && v.num == std::floor(v.num)) return out = eng::Value(static_cast<int>(v.num)), true;
        error = "expected a whole number, got " + Format(v);
        return false;
      case K::Float:
        if (v.numeric()) return out = eng::Value(static_cast<float>(v.num)), true;
        error = "expected a number, got " + Format(v);
        return false;
      case K::Bool:
        if (v.kind == SimValue::Bool) return out = eng::Value(v.b), true;
        error = "expected True or False, got " + Format(v);
        return false;
      case K::String:
        if (v.kind == SimValue::String || v.kind == SimValue::Word) return out = eng::Value(v.str), true;
        if (v.numeric()) return out = eng::Value(Format(v)), true;
        error = "expected a string, got " + Format(v);
        return false;
      case K::Object:
        if (v.kind == SimValue::None) return out = eng::Value(static_cast<eng::Object*>(nullptr)), true;
        if (v.kind == SimValue::String || v.kind == SimValue::Word) {
          eng::GameObject* g = Resolve(v.str, error);
          if (!g) return false;
          out = eng::Value(static_cast<eng::Object*>(g));
          return true;
        }
        error = "expected an object path, got " + Format(v);
        return false;
    }
    return false;
  }

  // A message argument has no declared kind: it is what the script wrote; a bare word is an object.
  bool MessageArg(const SimValue& v, eng::Value& out, std::string& error) {
    switch (v.kind) {
      case SimValue::None: out = {}; return true;
      case SimValue::Bool: out = eng::Value(v.b); return true;
      case SimValue::Int: out = eng::Value(static_cast<int>(v.num)); return true;
      case SimValue::Float: out = eng::Value(static_cast<float>(v.num)); return true;
      case SimValue::String: out = eng::Value(v.str); return true;
      case SimValue::Word: return ArgValue(v, eng::ArgKind::Object, out, error);
      default: error = "a message takes a number, True/False, a string or an object, got " + Format(v); return false;
    }
  }

  // ---- commands ------------------------------------------------------------------------------
  int Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
      eng::Engine::Get().Frame(dt);
      PullLog();
      if (!watches.empty()) Watch();
    }
    return kAllHeld;
  }

  // Prints each watched query whose value changed, flushed at once: a process reading the output
  // (the kill tests) knows that much had happened before the next line could come. A query that
  // finds nothing (no such object in this scene) prints nothing until it finds something again.
  void Watch() {
    bool printed = false;
    for (auto& [tokens, last] : watches) {
      SimValue v;
      std::string error;
      refSlots.clear();
      std::string now = Query(tokens, 0, tokens.size(), v, error) ? Format(v) : "";
      if (now == last) continue;
      last = now;
      if (now.empty()) continue;
      out << Join(tokens, 0, tokens.size()) << " = " << now << "\n";
      printed = true;
    }
    if (printed) out.flush();
  }

  bool ReadDt(const std::vector<Token>& t, size_t i, float& dt, std::string& error) {
    dt = 1.f / 60.f;
    if (i >= t.size()) return true;
    SimValue v;
    if (!ParseNumber(t[i].text, v) || v.num <= 0) {
      error = "dt must be a number above 0, got '" + t[i].text + "'";
      return false;
    }
    dt = static_cast<float>(v.num);
    return true;
  }

  int Load(const std::vector<Token>& t) {
    if (t.size() < 2) return Fail("expected load <scene name | build index>");
    std::string arg = Join(t, 1, t.size());
    SimValue num;
    const eng::res::BuildEntry* entry = nullptr;
    if (!t[1].quoted && t.size() == 2 && ParseNumber(arg, num) && num.kind == SimValue::Int) {
      entry = eng::res::FindBuildEntry(static_cast<int>(num.num));
      if (!entry) {
        // Say why the table is short when reading it was what failed.
        PullLog();
        std::string why;
        for (const auto& l : logLines)
          if (l.find("build.json") != std::string::npos) why += "\n  " + l;
        return Fail("load: no scene with build index " + arg + " in " + eng::Resources::DataDir() + "/build.json" + why);
      }
    } else {
      entry = eng::res::FindBuildEntry(arg);
      if (!entry) return Fail("load: no scene named " + arg + " in " + eng::Resources::DataDir() + "/build.json");
    }
    PullLog();
    size_t before = logLines.size();
    eng::Engine& e = eng::Engine::Get();
    const eng::Scene* old = &e.activeScene();
    bool ok = entry->index >= 0 ? e.LoadScene(entry->index) : e.LoadScene(entry->name);
    PullLog();
    if (!ok || &e.activeScene() == old || e.activeScene().buildIndex() != entry->index) {
      for (size_t i = before; i < logLines.size(); ++i) err << logLines[i] << "\n";
      return Fail("load: scene " + entry->name + " (" + entry->file + ") was refused");
    }
    return kAllHeld;
  }

  int Prefs(const std::vector<Token>& t) {
    if (t.size() < 2) return Fail("expected prefs <get|set|has|delete|deleteall> ...");
    const std::string& sub = t[1].text;
    if (sub == "deleteall") {
      if (t.size() != 2) return Fail("prefs deleteall takes nothing more");
      eng::PlayerPrefs::DeleteAll();
      return kAllHeld;
    }
    if (t.size() < 3) return Fail("prefs " + sub + " needs a key");
    const std::string& key = t[2].text;
    if (sub == "get") {
      if (t.size() != 3) return Fail("expected prefs get <key>");
      SimValue v;
      PrefValue(key, v);
      out << "prefs " << key << " = " << Format(v) << "\n";
    } else if (sub == "has") {
      if (t.size() != 3) return Fail("expected prefs has <key>");
      out << "prefs has " << key << " = " << eng::ToString(eng::PlayerPrefs::HasKey(key)) << "\n";
    } else if (sub == "delete") {
      if (t.size() != 3) return Fail("expected prefs delete <key>");
      eng::PlayerPrefs::DeleteKey(key);
    } else if (sub == "set") {
      if (t.size() != 5 || (t[3].text != "int" && t[3].text != "float"))
        return Fail("expected prefs set <key> int <v> | float <v>");
      SimValue v;
      if (!ParseNumber(t[4].text, v)) return Fail("prefs set: '" + t[4].text + "' is not a number");
      if (t[3].text == "int") {
        if (v.kind != SimValue::Int) return Fail("prefs set: '" + t[4].text + "' is not a 32-bit whole number");
        eng::PlayerPrefs::SetInt(key, static_cast<int>(v.num));
      } else {
        eng::PlayerPrefs::SetFloat(key, static_cast<float>(v.num));
      }
    } else {
      return Fail("unknown prefs command '" + sub + "' (get, set, has, delete, deleteall)");
    }
    return kAllHeld;
  }

  int Expect(const std::vector<Token>& t, const std::string& lineText) {
    size_t opAt = 0;
    for (size_t i = 2; i < t.size(); ++i)
      if (IsOp(t[i])) opAt = i;  // the last operator: the value after it is a single token
    if (opAt == 0 || opAt + 2 != t.size()) return Fail("expected expect <query> <op> <value>");
    std::string error;
    SimValue have, want;
    if (!Query(t, 1, opAt, have, error)) return Fail(error);
    if (!ParseLiteral(t[opAt + 1], want, error)) return Fail(error);
    const std::string& op = t[opAt].text;
    if (!Compare(have, op, want)) {
      failedExpect = true;
      err << "line " << line << ": expect failed: " << Join(t, 1, opAt) << " is " << Format(have) << ", expected "
          << op << " " << Format(want) << "\n";
    }
    (void)lineText;
    return kAllHeld;
  }

  int Command(const std::vector<Token>& t, const std::string& lineText) {
    const std::string& cmd = t[0].text;
    refSlots.clear();
    std::string error;
    if (cmd == "load") return Load(t);
    if (cmd == "frames") {
      SimValue n;
      if (t.size() < 2 || t.size() > 3 || !ParseNumber(t[1].text, n) || n.kind != SimValue::Int || n.num < 0)
        return Fail("expected frames <n> [dt] with n a whole number from 0");
      float dt;
      if (!ReadDt(t, 2, dt, error)) return Fail(error);
      return Frames(static_cast<int>(n.num), dt);
    }
    if (cmd == "seconds") {
      SimValue s;
      if (t.size() < 2 || t.size() > 3 || !ParseNumber(t[1].text, s) || s.num < 0)
        return Fail("expected seconds <s> [dt] with s from 0");
      float dt;
      if (!ReadDt(t, 2, dt, error)) return Fail(error);
      // Whole frames covering s (a hair of float noise does not add a frame).
      double frames = std::ceil(s.num / dt - 1e-4);
      if (frames > 1e8) return Fail("seconds: too many frames");
      return Frames(static_cast<int>(frames), dt);
    }
    if (cmd == "get") {
      if (t.size() < 2) return Fail("expected get <path>:<Component>.<field>");
      SimValue v;
      if (!Query(t, 1, t.size(), v, error)) return Fail(error);
      out << Join(t, 1, t.size()) << " = " << Format(v) << "\n";
      return kAllHeld;
    }
    if (cmd == "set") {
      if (t.size() < 3) return Fail("expected set <path>:<Component>.<field> <value>");
      SimValue v;
      if (!ParseLiteral(t.back(), v, error)) return Fail(error);
      eng::GameObject* g = nullptr;
      Segment last;
      if (!SplitTarget(Join(t, 1, t.size() - 1), g, last, error)) return Fail(error);
      if (!WriteMember(g, last, v, error)) return Fail(error);
      return kAllHeld;
    }
    if (cmd == "call") {
      // The target ends at the first token holding ':' (paths may have spaces before it).
      size_t end = 1;
      while (end < t.size() && (t[end].quoted || t[end].text.find(':') == std::string::npos)) ++end;
      if (end >= t.size()) return Fail("expected call <path>:<Component>.<operation> [arg]");
      if (t.size() > end + 2) return Fail("call takes at most one argument");
      eng::GameObject* g = nullptr;
      Segment last;
      if (!SplitTarget(Join(t, 1, end + 1), g, last, error)) return Fail(error);
      if (last.index >= 0) return Fail("an operation has no [index]");
      eng::Component* c = FindComponent(g, last.component, error);
      if (!c) return Fail(error);
      const eng::OpInfo* op = c->type()->FindOp(last.member);
      if (!op) return Fail(last.component + " has no operation " + last.member);
      eng::Value arg;
      if (end + 1 < t.size()) {
        if (op->arg == eng::ArgKind::None) return Fail(last.component + "." + last.member + " takes no argument");
        SimValue v;
        if (!ParseLiteral(t[end + 1], v, error) || !ArgValue(v, op->arg, arg, error)) return Fail(error);
      } else if (op->arg != eng::ArgKind::None) {
        return Fail(last.component + "." + last.member + " needs an argument");
      }
      op->invoke(c, arg);
      PullLog();
      return kAllHeld;
    }
    if (cmd == "send") {
      if (t.size() < 3 || t.size() > 4) return Fail("expected send <path> <message> [arg] (quote a path with spaces)");
      eng::GameObject* g = Resolve(t[1].text, error);
      if (!g) return Fail(error);
      eng::Value arg;
      if (t.size() == 4) {
        SimValue v;
        if (!ParseLiteral(t[3], v, error) || !MessageArg(v, arg, error)) return Fail(error);
      }
      g->SendMessage(t[2].text, arg);
      PullLog();
      return kAllHeld;
    }
    if (cmd == "tap") {
      eng::GameObject* g = Resolve(Join(t, 1, t.size()), error);
      if (!g) return Fail(error);
      // A tap that lands on nothing (an overlay took it, the control is off) is what a player
      // would see too: noted, not a script error.
      PullLog();
      size_t before = logLines.size();
      if (!eng::ui::Tap(g)) NoteRefusal("tap", before);
      return kAllHeld;
    }
    if (cmd == "slide") {
      if (t.size() < 3) return Fail("expected slide <path> <value>");
      SimValue v;
      if (!ParseLiteral(t.back(), v, error)) return Fail(error);
      float x = v.kind == SimValue::Bool ? (v.b ? 1.f : 0.f) : static_cast<float>(v.num);
      if (!v.numeric() && v.kind != SimValue::Bool) return Fail("slide: expected a number or True/False");
      eng::GameObject* g = Resolve(Join(t, 1, t.size() - 1), error);
      if (!g) return Fail(error);
      PullLog();
      size_t before = logLines.size();
      if (!eng::ui::Slide(g, x)) NoteRefusal("slide", before);
      return kAllHeld;
    }
    if (cmd == "key") {
      if (t.size() != 3 || (t[1].text != "down" && t[1].text != "up")) return Fail("expected key <down|up> <key>");
      eng::KeyCode k = eng::Key::FromName(t[2].text);
      if (k == 0) return Fail("unknown key name '" + t[2].text + "' (SDL names: Up, Left, Space, X, ...)");
      // Outside a frame the input state stamps it for the next frame, as an SDL event would be.
      eng::Input::InjectKey(k, t[1].text == "down");
      return kAllHeld;
    }
    if (cmd == "prefs") return Prefs(t);
    if (cmd == "enter" || cmd == "exit") {
      if (t.size() != 3) return Fail("expected " + cmd + " <trigger path> <collider path> (quote paths with spaces)");
      eng::GameObject* trigger = Resolve(t[1].text, error);
      if (!trigger) return Fail(error);
      eng::GameObject* other = Resolve(t[2].text, error);
      if (!other) return Fail(error);
      PullLog();
      size_t before = logLines.size();
      if (!eng::Physics::DeliverTrigger(trigger, other, cmd == "enter")) {
        PullLog();
        for (size_t i = before; i < logLines.size(); ++i) err << logLines[i] << "\n";
        return Fail(cmd + ": " + ObjectPath(trigger) + " is not a trigger or " + ObjectPath(other) + " has no collider");
      }
      return kAllHeld;
    }
    if (cmd == "active") {
      if (t.size() < 2) return Fail("expected active <path>");
      std::string path = Join(t, 1, t.size());
      eng::GameObject* g = Resolve(path, error);
      if (!g) return Fail(error);
      out << path << " active = " << eng::ToString(g->activeInHierarchy()) << "\n";
      return kAllHeld;
    }
    if (cmd == "scene") {
      if (t.size() != 1) return Fail("scene takes nothing more");
      const eng::Scene& s = eng::Engine::Get().activeScene();
      out << "scene = " << s.name() << " " << s.buildIndex() << "\n";
      return kAllHeld;
    }
    if (cmd == "log") {
      PullLog();
      for (auto& l : logLines) out << l << "\n";
      logLines.clear();
      return kAllHeld;
    }
    if (cmd == "autopilot") {
      if (t.size() != 2 || (t[1].text != "on" && t[1].text != "off")) return Fail("expected autopilot <on|off>");
      autopilot::SetEnabled(t[1].text == "on");
      return kAllHeld;
    }
    if (cmd == "expect") return Expect(t, lineText);
    if (cmd == "watch") {
      if (t.size() < 2) return Fail("expected watch <query>");
      std::vector<Token> q(t.begin() + 1, t.end());
      SimValue v;
      if (!Query(q, 0, q.size(), v, error) && error.rfind("expected", 0) == 0) return Fail(error);
      watches.emplace_back(std::move(q), std::string());
      Watch();  // the value it starts from
      return kAllHeld;
    }
    return Fail("unknown command '" + cmd + "'");
  }
};

ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err) : impl_(std::make_unique<Impl>(out, err)) {}
ScriptRunner::~ScriptRunner() { eng::systems::ShutdownAll(); }

bool ScriptRunner::Setup(const Options& o) {
  Impl& m = *impl_;
  eng::Engine::Reset();
  eng::SetLogEcho(o.verbose);
  eng::TakeLogLines();
  if (!o.dataDir.empty()) {
    std::error_code ec;
    if (!fs::is_directory(o.dataDir, ec)) {
      m.err << "truckgame-sim: data folder " << o.dataDir << " does not exist\n";
      return false;
    }
    eng::Resources::SetDataDir(o.dataDir);
  }
  eng::Resources::ClearCache();
  eng::res::ReloadBuildTable();

  std::string prefs = o.prefsPath;
  if (prefs.empty()) {
    // Runs never touch the player's own store unless asked to.
    std::string tmpl = (fs::temp_directory_path() / "truckgame-sim-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      m.err << "truckgame-sim: cannot make a temporary folder for the store\n";
      return false;
    }
    m.tempDir = tmpl;
    prefs = (m.tempDir / "prefs.db").string();
  }
  eng::PlayerPrefs::Open(prefs);
  eng::Random::InitState(o.seed.value_or(0));
  if (!o.language.empty()) {
    if (!m.languageSet)
      if (const char* before = std::getenv("TRUCK_LANGUAGE")) m.languageBefore = before;
    m.languageSet = true;
    setenv("TRUCK_LANGUAGE", o.language.c_str(), 1);
  }

  eng::Input::Reset();
  eng::systems::InstallAll(eng::systems::Output::Headless);
  m.PullLog();
  return true;
}

int ScriptRunner::Run(std::istream& script) {
  Impl& m = *impl_;
  std::string text;
  m.line = 0;
  while (std::getline(script, text)) {
    ++m.line;
    std::vector<Token> tokens;
    std::string error;
    if (!Tokenize(text, tokens, error)) return m.Fail(error);
    if (tokens.empty()) continue;
    if (tokens[0].quoted) return m.Fail("unknown command \"" + tokens[0].text + "\"");
    for (const Token& t : tokens)
      if (std::string big = NumberBeyondFloat(t); !big.empty())
        return m.Fail(big + " is beyond a float's range (about 3.4e38)");
    int rc = m.Command(tokens, text);
    m.PullLog();
    if (rc == kScriptError) return rc;
  }
  return m.failedExpect ? kExpectFailed : kAllHeld;
}

int ScriptRunner::RunText(const std::string& text) {
  std::istringstream in(text);
  return Run(in);
}

int Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  Options o;
  if (auto rc = ParseOptions(args, o, out, err)) return *rc;
  std::ifstream file;
  std::istream* script = &in;
  if (!o.scriptPath.empty() && o.scriptPath != "-") {
    // A folder reads as an empty script and /dev/zero as one endless line: neither is a script.
    std::error_code ec;
    if (!fs::is_regular_file(o.scriptPath, ec)) {
      err << "truckgame-sim: " << o.scriptPath << (fs::exists(o.scriptPath, ec) ? " is not a regular file" : " does not exist")
          << "\n";
      return kScriptError;
    }
    file.open(o.scriptPath);
    if (!file) {
      err << "truckgame-sim: cannot read " << o.scriptPath << "\n";
      return kScriptError;
    }
    script = &file;
  }
  ScriptRunner runner(out, err);
  if (!runner.Setup(o)) return kScriptError;
  return runner.Run(*script);
}

}  // namespace sim
