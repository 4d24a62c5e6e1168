/*
 * Handlers for the script commands, with the table that ties each one to its name and help text. A
 * handler checks its tokens first, turns paths and literals into objects and values through the
 * Session, acts on the engine, and returns kAllHeld or whatever Session::Fail gives back. Handlers
 * share the session's log: where a refusal must be explained, they pull the log, remember its
 * length and then act, so that the lines added after that point belong to this command.
 * FindCommand searches the same table that help prints, so one row both dispatches and documents a
 * command.
 */
#include "app/sim/Commands.h"

#include <SDL2/SDL_events.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "app/sim/ScriptRunner.h"
#include "app/sim/Session.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Window.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"
#include "engine/ui/UIControl.h"
#include "game/autopilot/Autopilot.h"

namespace sim {

using Kind = eng::FieldValue::Kind;
using Tokens = std::vector<Token>;

namespace {

// Reads the optional dt at token i, shared by frames and seconds. A missing token is no error and
// leaves 1/60, while a dt of 0 or below is refused, because Seconds divides by it.
bool ReadDt(const Tokens& t, size_t i, float& dt, std::string& error) {
  dt = 1.f / 60.f;
  if (i >= t.size()) return true;
  SimValue v;
  if (!ParseNumber(t[i].text, v) || v.number() <= 0) {
    error = "dt must be a number above 0, got '" + t[i].text + "'";
    return false;
  }
  dt = static_cast<float>(v.number());
  return true;
}

// An unquoted whole number picks a scene by build index and anything else is a name. `load 3` uses
// index 3, `load "3"` and `load 3.0` look for scenes so named, and `load Level 2` joins its tokens
// into "Level 2".
int Load(Session& s, const Tokens& t) {
  if (t.size() < 2) return s.Fail("expected load <scene name | build index>");
  const std::string arg = Join(t, 1, t.size());
  SimValue num;
  const eng::res::BuildEntry* entry = nullptr;
  if (!t[1].quoted && t.size() == 2 && ParseNumber(arg, num) && num.kind == Kind::Int) {
    entry = eng::res::FindBuildEntry(static_cast<int>(num.i));
    if (!entry) {
      // Say why the table is short when reading it was what failed.
      s.PullLog();
      // The build table is reloaded in Setup, possibly long before this command, so the whole
      // pulled log is searched rather than only its newest lines. Lines that a log command has
      // already cleared are no longer found.
      std::string why;
      for (const auto& l : s.logLines)
        if (l.find("build.json") != std::string::npos) why += "\n  " + l;
      return s.Fail("load: no scene with build index " + arg + " in " + eng::Resources::DataDir() + "/build.json" + why);
    }
  } else {
    entry = eng::res::FindBuildEntry(arg);
    if (!entry) return s.Fail("load: no scene named " + arg + " in " + eng::Resources::DataDir() + "/build.json");
  }
  // Pulling first moves older lines below `before`, so a refusal echoes only what this load wrote.
  s.PullLog();
  const size_t before = s.logLines.size();
  eng::Engine& e = eng::Engine::Get();
  // Kept only to compare addresses after the load; it must not be dereferenced then, since the old
  // scene may be gone.
  const eng::Scene* old = &e.activeScene();
  // An entry with a negative index cannot be asked for by number, so it is loaded by name.
  const bool ok = entry->index >= 0 ? e.LoadScene(entry->index) : e.LoadScene(entry->name);
  s.PullLog();
  // The engine's own answer is not enough: the active scene must also be a different object and
  // carry the entry's index. This relies on the load being finished when LoadScene returns.
  if (!ok || &e.activeScene() == old || e.activeScene().buildIndex() != entry->index) {
    for (size_t i = before; i < s.logLines.size(); ++i) s.err << s.logLines[i] << "\n";
    return s.Fail("load: scene " + entry->name + " (" + entry->file + ") was refused");
  }
  return kAllHeld;
}

// The Int test refuses `frames 2.0` as well as 3000000000, which ParseNumber turns into a Float
// because it does not fit an int. The cast below therefore loses nothing, and 0 frames is allowed.
int Frames(Session& s, const Tokens& t) {
  SimValue n;
  if (t.size() < 2 || t.size() > 3 || !ParseNumber(t[1].text, n) || n.kind != Kind::Int || n.i < 0)
    return s.Fail("expected frames <n> [dt] with n a whole number from 0");
  float dt;
  std::string error;
  if (!ReadDt(t, 2, dt, error)) return s.Fail(error);
  return s.Frames(static_cast<int>(n.i), dt);
}

// Turns a duration into a whole number of frames, rounding up: `seconds 1 0.3` gives 3.33, so 4
// frames, and `seconds 0` gives none.
int Seconds(Session& s, const Tokens& t) {
  SimValue sec;
  if (t.size() < 2 || t.size() > 3 || !ParseNumber(t[1].text, sec) || sec.number() < 0)
    return s.Fail("expected seconds <s> [dt] with s from 0");
  float dt;
  std::string error;
  if (!ReadDt(t, 2, dt, error)) return s.Fail(error);
  // Whole frames covering s (a hair of float noise does not add a frame).
  const double frames = std::ceil(sec.number() / dt - 1e-4);
  // Tested while still a double, because converting a value outside int's range would be
  // undefined. It also catches the huge quotient of a very small dt.
  if (frames > 1e8) return s.Fail("seconds: too many frames");
  return s.Frames(static_cast<int>(frames), dt);
}

// All tokens after the name form the query, so a path with spaces needs no quotes here. The label
// is the joined tokens, so quotes the script used are not printed back.
int Get(Session& s, const Tokens& t) {
  if (t.size() < 2) return s.Fail("expected get <path>:<Component>.<field>");
  SimValue v;
  std::string error;
  if (!s.Query(t, 1, t.size(), v, error)) return s.Fail(error);
  s.out << Join(t, 1, t.size()) << " = " << Format(v) << "\n";
  return kAllHeld;
}

// The last token is the value and everything before it the target: `set Main Truck:Body.mass 2.5`
// writes 2.5 to "Main Truck:Body.mass". A text value with spaces must be quoted, or it would be
// split between the two; a vector such as (1, 2) is already one token.
int Set(Session& s, const Tokens& t) {
  if (t.size() < 3) return s.Fail("expected set <path>:<Component>.<field> <value>");
  SimValue v;
  std::string error;
  if (!ParseLiteral(t.back(), v, error)) return s.Fail(error);
  eng::GameObject* g = nullptr;
  Segment last;
  if (!s.SplitTarget(Join(t, 1, t.size() - 1), g, last, error)) return s.Fail(error);
  if (!s.WriteMember(g, last, v, error)) return s.Fail(error);
  return kAllHeld;
}

// Finds where the target stops, checks the operation and its argument against the registry, and
// only then invokes it, so a refused call changes nothing.
int Call(Session& s, const Tokens& t) {
  // The target ends at the first token holding ':' (paths may have spaces before it).
  size_t end = 1;
  while (end < t.size() && (t[end].quoted || t[end].text.find(':') == std::string::npos)) ++end;
  // For `call Main Truck:Engine.Start 5` the loop stops at end = 2, which leaves token 3 as the
  // argument and makes a fifth token one too many. A quoted token is passed over even if it holds
  // a colon.
  if (end >= t.size()) return s.Fail("expected call <path>:<Component>.<operation> [arg]");
  if (t.size() > end + 2) return s.Fail("call takes at most one argument");
  eng::GameObject* g = nullptr;
  Segment last;
  std::string error;
  if (!s.SplitTarget(Join(t, 1, end + 1), g, last, error)) return s.Fail(error);
  if (last.index >= 0) return s.Fail("an operation has no [index]");
  eng::Component* c = s.FindComponent(g, last.component, error);
  if (!c) return s.Fail(error);
  const eng::OpInfo* op = c->type()->FindOp(last.member);
  if (!op) return s.Fail(last.component + " has no operation " + last.member);
  eng::Value arg;
  // The script and the registered operation must agree on whether there is an argument; either
  // mismatch is an error. Without one, the operation receives a default-made Value.
  if (end + 1 < t.size()) {
    if (op->arg == eng::ArgKind::None) return s.Fail(last.component + "." + last.member + " takes no argument");
    SimValue v;
    if (!ParseLiteral(t[end + 1], v, error) || !s.ArgValue(v, op->arg, arg, error)) return s.Fail(error);
  } else if (op->arg != eng::ArgKind::None) {
    return s.Fail(last.component + "." + last.member + " needs an argument");
  }
  op->invoke(c, arg);
  s.PullLog();
  return kAllHeld;
}

// The path has to be a single token, since a message and perhaps an argument follow it and nothing
// else marks where it ends. The command succeeds whether or not a component reacts to the message.
int Send(Session& s, const Tokens& t) {
  if (t.size() < 3 || t.size() > 4) return s.Fail("expected send <path> <message> [arg] (quote a path with spaces)");
  std::string error;
  eng::GameObject* g = s.Resolve(t[1].text, error);
  if (!g) return s.Fail(error);
  eng::Value arg;
  if (t.size() == 4) {
    SimValue v;
    if (!ParseLiteral(t[3], v, error) || !s.MessageArg(v, arg, error)) return s.Fail(error);
  }
  g->SendMessage(t[2].text, arg);
  s.PullLog();
  return kAllHeld;
}

// Only a path that does not resolve stops the script. `before` tells NoteRefusal where the log
// lines of this tap begin.
int Tap(Session& s, const Tokens& t) {
  std::string error;
  eng::GameObject* g = s.Resolve(Join(t, 1, t.size()), error);
  if (!g) return s.Fail(error);
  // A tap that lands on nothing (an overlay took it, the control is off) is what a player would
  // see too: noted, not a script error.
  s.PullLog();
  const size_t before = s.logLines.size();
  if (!eng::ui::Tap(g)) s.NoteRefusal("tap", before);
  return kAllHeld;
}

// The value is the last token and the path is all before it. The control takes one float, so True
// becomes 1, False becomes 0 and numbers are narrowed.
int Slide(Session& s, const Tokens& t) {
  if (t.size() < 3) return s.Fail("expected slide <path> <value>");
  SimValue v;
  std::string error;
  if (!ParseLiteral(t.back(), v, error)) return s.Fail(error);
  if (!v.numeric() && v.kind != Kind::Bool) return s.Fail("slide: expected a number or True/False");
  const float x = v.kind == Kind::Bool ? (v.b ? 1.f : 0.f) : static_cast<float>(v.number());
  eng::GameObject* g = s.Resolve(Join(t, 1, t.size() - 1), error);
  if (!g) return s.Fail(error);
  s.PullLog();
  const size_t before = s.logLines.size();
  if (!eng::ui::Slide(g, x)) s.NoteRefusal("slide", before);
  return kAllHeld;
}

// Press and release are separate commands. Since the key is stamped for the next frame, the script
// has to run a frame before the game can see it.
int Key(Session& s, const Tokens& t) {
  if (t.size() != 3 || (t[1].text != "down" && t[1].text != "up")) return s.Fail("expected key <down|up> <key>");
  const eng::KeyCode k = eng::Key::FromName(t[2].text);
  if (k == 0) return s.Fail("unknown key name '" + t[2].text + "' (SDL names: Up, Left, Space, X, ...)");
  // Outside a frame the input state stamps it for the next frame, as an SDL event would be.
  eng::Input::InjectKey(k, t[1].text == "down");
  return kAllHeld;
}

// A game controller's button (down/up) or axis (a value), by SDL's names; it goes through the same
// path as a real controller's events.
int Pad(Session& s, const Tokens& t) {
  if (t.size() != 3) return s.Fail("expected pad <name> <down|up|value>");
  const std::string& name = t[1].text;
  // Buttons are tried before axes, and a negative result means the name is not one. 0 is a valid
  // button or axis, so the test must stay >= 0.
  if (eng::PadButton b = eng::Pad::ButtonFromName(name); b >= 0) {
    if (t[2].text != "down" && t[2].text != "up") return s.Fail("pad " + name + " takes down or up");
    eng::Input::InjectPadButton(b, t[2].text == "down");
    return kAllHeld;
  }
  if (eng::PadAxis a = eng::Pad::AxisFromName(name); a >= 0) {
    const std::string& v = t[2].text;
    char* end = nullptr;
    const float f = std::strtof(v.c_str(), &end);
    // strtof reports bad text only through `end`: "0.5x" leaves it on the x. An empty value leaves
    // it on the terminator, which would pass as 0, so that is tested separately.
    if (v.empty() || *end || !std::isfinite(f) || f < -1.f || f > 1.f)
      return s.Fail("pad " + name + " takes a value from -1 to 1, got '" + v + "'");
    eng::Input::InjectPadAxis(a, f);
    return kAllHeld;
  }
  return s.Fail("unknown pad button or axis '" + name +
                "' (SDL names: a, b, x, y, back, start, leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright, "
                "leftx, lefty, lefttrigger, righttrigger)");
}

// Each subcommand checks its own token count. deleteall is handled first because it is the one
// that has no key; for the others the key is one token, quoted if it has spaces.
int Prefs(Session& s, const Tokens& t) {
  if (t.size() < 2) return s.Fail("expected prefs <get|set|has|delete|deleteall> ...");
  const std::string& sub = t[1].text;
  if (sub == "deleteall") {
    if (t.size() != 2) return s.Fail("prefs deleteall takes nothing more");
    eng::PlayerPrefs::DeleteAll();
    return kAllHeld;
  }
  if (t.size() < 3) return s.Fail("prefs " + sub + " needs a key");
  const std::string& key = t[2].text;
  if (sub == "get") {
    if (t.size() != 3) return s.Fail("expected prefs get <key>");
    SimValue v;
    s.PrefValue(key, v);
    s.out << "prefs " << key << " = " << Format(v) << "\n";
  } else if (sub == "has") {
    if (t.size() != 3) return s.Fail("expected prefs has <key>");
    s.out << "prefs has " << key << " = " << eng::ToString(eng::PlayerPrefs::HasKey(key)) << "\n";
  } else if (sub == "delete") {
    if (t.size() != 3) return s.Fail("expected prefs delete <key>");
    eng::PlayerPrefs::DeleteKey(key);
  } else if (sub == "set") {
    // The type word picks the setter and must suit the number: `int 2.0` is refused because 2.0
    // parses as a Float, while `float 2` is accepted and stored as a float.
    if (t.size() != 5 || (t[3].text != "int" && t[3].text != "float"))
      return s.Fail("expected prefs set <key> int <v> | float <v>");
    SimValue v;
    if (!ParseNumber(t[4].text, v)) return s.Fail("prefs set: '" + t[4].text + "' is not a number");
    if (t[3].text == "int") {
      if (v.kind != Kind::Int) return s.Fail("prefs set: '" + t[4].text + "' is not a 32-bit whole number");
      eng::PlayerPrefs::SetInt(key, static_cast<int>(v.i));
    } else {
      eng::PlayerPrefs::SetFloat(key, static_cast<float>(v.number()));
    }
  } else {
    return s.Fail("unknown prefs command '" + sub + "' (get, set, has, delete, deleteall)");
  }
  return kAllHeld;
}

// Serves both enter and exit and tells them apart by the command's own name in t[0]. It delivers
// the event directly and runs no frame.
int Trigger(Session& s, const Tokens& t) {
  const std::string& cmd = t[0].text;
  if (t.size() != 3) return s.Fail("expected " + cmd + " <trigger path> <collider path> (quote paths with spaces)");
  std::string error;
  eng::GameObject* trigger = s.Resolve(t[1].text, error);
  if (!trigger) return s.Fail(error);
  eng::GameObject* other = s.Resolve(t[2].text, error);
  if (!other) return s.Fail(error);
  s.PullLog();
  const size_t before = s.logLines.size();
  // False covers both a trigger object without a trigger and another object without a collider, so
  // the message names both and the log lines written meanwhile are echoed before it.
  if (!eng::Physics::DeliverTrigger(trigger, other, cmd == "enter")) {
    s.PullLog();
    for (size_t i = before; i < s.logLines.size(); ++i) s.err << s.logLines[i] << "\n";
    return s.Fail(cmd + ": " + ObjectPath(trigger) + " is not a trigger or " + ObjectPath(other) + " has no collider");
  }
  return kAllHeld;
}

// Prints the path as the script wrote it, not the object's full path, so a reader can match the
// output to the command.
int Active(Session& s, const Tokens& t) {
  if (t.size() < 2) return s.Fail("expected active <path>");
  const std::string path = Join(t, 1, t.size());
  std::string error;
  eng::GameObject* g = s.Resolve(path, error);
  if (!g) return s.Fail(error);
  s.out << path << " active = " << eng::ToString(g->activeInHierarchy()) << "\n";
  return kAllHeld;
}

// The build index comes last, so it can still be picked out when the scene's name has spaces.
int SceneCmd(Session& s, const Tokens& t) {
  if (t.size() != 1) return s.Fail("scene takes nothing more");
  const eng::Scene& sc = eng::Engine::Get().activeScene();
  s.out << "scene = " << sc.name() << " " << sc.buildIndex() << "\n";
  return kAllHeld;
}

// The handler itself ends nothing: after "quit" as after "asked" the script goes on with its next
// line.
int Close(Session& s, const Tokens& t) {
  if (t.size() != 1) return s.Fail("close takes nothing more");
  // The event the window's close button sends, through the game window's own handling.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  s.out << "close = " << (eng::Window::HandleEvent(quit) ? "asked" : "quit") << "\n";
  return kAllHeld;
}

// Clearing after printing is what makes the next log start from here. It also makes earlier
// positions in logLines worthless, so a handler must not keep one beyond its own run.
int Log(Session& s, const Tokens&) {
  s.PullLog();
  for (auto& l : s.logLines) s.out << l << "\n";
  s.logLines.clear();
  return kAllHeld;
}

int Autopilot(Session& s, const Tokens& t) {
  if (t.size() != 2 || (t[1].text != "on" && t[1].text != "off")) return s.Fail("expected autopilot <on|off>");
  autopilot::SetEnabled(t[1].text == "on");
  return kAllHeld;
}

// The operator splits the line: in `expect Main Truck:Body.speed >= 3` it is token 3 of 5, with
// the query before it and one value after. The search starts at 2 so that the query has at least
// one token, which leaves 0 free to mean that no operator was found.
int Expect(Session& s, const Tokens& t) {
  size_t opAt = 0;
  for (size_t i = 2; i < t.size(); ++i)
    if (IsCompareOp(t[i])) opAt = i;  // the last operator: the value after it is a single token
  if (opAt == 0 || opAt + 2 != t.size()) return s.Fail("expected expect <query> <op> <value>");
  std::string error;
  SimValue have, want;
  if (!s.Query(t, 1, opAt, have, error)) return s.Fail(error);
  if (!ParseLiteral(t[opAt + 1], want, error)) return s.Fail(error);
  const std::string& op = t[opAt].text;
  // A failed expectation is recorded rather than passed to Fail, which would stop the run. Run
  // turns the flag into its exit status at the end.
  if (!s.Compare(have, op, want)) {
    s.failedExpect = true;
    s.err << "line " << s.line << ": expect failed: " << Join(t, 1, opAt) << " is " << Format(have) << ", expected "
          << op << " " << Format(want) << "\n";
  }
  return kAllHeld;
}

// Tries the query once before storing it. Malformed queries are told from empty ones by the error
// text starting with "expected", so rewording those messages in Query would change what is refused
// here.
int Watch(Session& s, const Tokens& t) {
  if (t.size() < 2) return s.Fail("expected watch <query>");
  // A copy without the command's name, because the watch outlives this line's tokens. It is moved
  // into the list below, so the trial query has to come first.
  Tokens q(t.begin() + 1, t.end());
  SimValue v;
  std::string error;
  // A query that finds nothing yet (no such object in this scene) is fine; a malformed one is not.
  if (!s.Query(q, 0, q.size(), v, error) && error.rfind("expected", 0) == 0) return s.Fail(error);
  s.watches.emplace_back(std::move(q), std::string());
  s.Watch();  // the value it starts from
  return kAllHeld;
}

// At least two spaces stay between usage and description: `frames <n> [dt]` has 15 characters and
// gets 27 spaces, while the 41 of the call usage exceed the limit of 40 and push its description
// to the next line.
int Help(Session& s, const Tokens& t) {
  if (t.size() != 1) return s.Fail("help takes nothing more");
  // Descriptions line up after the usual usage; a long usage takes its own line.
  constexpr size_t kColumn = 42;
  for (const Command& c : Commands()) {
    s.out << c.usage;
    if (c.usage.size() + 2 > kColumn) s.out << "\n" << std::string(kColumn, ' ');
    else s.out << std::string(kColumn - c.usage.size(), ' ');
    s.out << "# " << c.what << "\n";
  }
  return kAllHeld;
}

}  // namespace

// Built on the first call and kept until the program ends, so references and pointers into it stay
// valid, and its string views point at literals. Help prints the rows in this order.
const std::vector<Command>& Commands() {
  static const std::vector<Command> table = {
      {"load", "load <scene name | build index>", "as the game loads a scene (synchronously)", Load},
      {"frames", "frames <n> [dt]", "n frames of dt seconds of unscaled time (default 1/60)", Frames},
      {"seconds", "seconds <s> [dt]", "as many frames of dt as cover s seconds", Seconds},
      {"get", "get <query>", "prints  <query> = <value>", Get},
      {"set", "set <path>:<Component>.<field> <value>", "writes a field through the registry", Set},
      {"call", "call <path>:<Component>.<operation> [arg]", "calls a registered operation", Call},
      {"send", "send <path> <message> [arg]", "a named message to every component of the object", Send},
      {"tap", "tap <path>", "pointer press and release on a UI control, as a player would", Tap},
      {"slide", "slide <path> <value>", "a player moves a slider, drop-down or toggle to value", Slide},
      {"key", "key <down|up> <key>", "a key as SDL names it: Up, Left, Space, X, F, ...", Key},
      {"pad", "pad <name> <down|up|value>",
       "a game controller's button or axis by SDL's names: a, b, x, y, back, start, leftshoulder, rightshoulder, "
       "dpup, ..., leftx, lefty, lefttrigger, righttrigger",
       Pad},
      {"prefs", "prefs <get|set|has|delete|deleteall> [key] [int <v> | float <v>]", "the preference store", Prefs},
      {"enter", "enter <trigger path> <collider path>", "a collider enters a trigger", Trigger},
      {"exit", "exit <trigger path> <collider path>", "a collider leaves a trigger", Trigger},
      {"active", "active <path>", "prints  <path> active = True|False (active in the hierarchy)", Active},
      {"scene", "scene", "prints  scene = <name> <build index>", SceneCmd},
      {"log", "log", "prints the log lines since the last log command", Log},
      {"close", "close", "the player closes the window: prints  close = asked (a question opened) | quit", Close},
      {"autopilot", "autopilot <on|off>", "drives the player's truck along the stage's course", Autopilot},
      {"expect", "expect <query> <op> <value>", "op: == != < <= > >= ~= (~= is within 1e-3)", Expect},
      {"watch", "watch <query>", "after every frame, prints  <query> = <value>  when it changed", Watch},
      {"help", "help", "prints this list", Help},
  };
  return table;
}

// Exact, case-sensitive match. An unknown name gives null, which the caller must test; Run reports
// it as a script error.
const Command* FindCommand(std::string_view name) {
  for (const Command& c : Commands())
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace sim
