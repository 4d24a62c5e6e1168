/*
 * Lists the actions with their bindings and rebinds them one at a time. MakeRows builds the rows
 * once and hooks their buttons to WaitForKey and WaitForPad, which both go through BeginWait.
 * Update then watches for a press, hands it to BindKey or BindPad, and ends the wait before it
 * writes the result to the message line. The state behind this is waitAction_: -1 means idle,
 * otherwise it is the index shared by Action and rows_. A wait finishes through EndWait, which
 * gives the focus navigation back.
 */
#include "game/options/ControlsPage.h"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Focus.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/story/GetLang.h"
#include "game/story/TranslateME.h"

using controls::Action;

ENG_REGISTER(ControlsPage) {
  r.field("Row", &ControlsPage::Row)
      .field("Rows", &ControlsPage::Rows)
      .field("Message", &ControlsPage::Message)
      .field("rowsPerColumn", &ControlsPage::rowsPerColumn)
      .field("rowHeight", &ControlsPage::rowHeight)
      .field("columnWidth", &ControlsPage::columnWidth)
      .op("Open", &ControlsPage::Open)
      .op("Close", &ControlsPage::Close)
      .op("ResetBindings", &ControlsPage::ResetBindings)
      .op("WaitForKey", &ControlsPage::WaitForKey)
      .op("WaitForPad", &ControlsPage::WaitForPad);
}

namespace {

// The enabled pages, latest last, shared by all instances so that the static StepBack can find
// one.
std::vector<eng::Ref<ControlsPage>>& Pages() {
  static std::vector<eng::Ref<ControlsPage>> pages;
  return pages;
}

// What the pad's analogue inputs do for the actions that have no pad button.
const char* FixedPadLabel(Action a) {
  switch (a) {
    case Action::Gas: return "RT";
    case Action::Brake: return "LT";
    case Action::SteerLeft:
    case Action::SteerRight: return "L-stick";
    default: return "-";
  }
}

// Null when the row lacks the button or its caption text; ShowBindings then skips that cell.
eng::Text* CaptionOf(eng::Transform* row, const char* button) {
  eng::Transform* t = row->Find(std::string(button) + "/Caption");
  return t ? t->gameObject()->GetComponent<eng::Text>() : nullptr;
}

std::string ActionName(Action a) { return GetLang::Lookup(controls::Info(a).label, controls::Info(a).id); }

// Replaces the first occurrence only; a text without the placeholder stays as it is.
void Replace(std::string& s, const std::string& what, const std::string& with) {
  if (size_t at = s.find(what); at != std::string::npos) s.replace(at, what.size(), with);
}

}  // namespace

std::string ControlsPage::PadLabel(eng::PadButton b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return "A";
    case SDL_CONTROLLER_BUTTON_B: return "B";
    case SDL_CONTROLLER_BUTTON_X: return "X";
    case SDL_CONTROLLER_BUTTON_Y: return "Y";
    case SDL_CONTROLLER_BUTTON_BACK: return "Back";
    case SDL_CONTROLLER_BUTTON_GUIDE: return "Guide";
    case SDL_CONTROLLER_BUTTON_START: return "Start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "LS";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "RS";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "LB";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "RB";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "D-pad up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "D-pad down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "D-pad left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "D-pad right";
    default: return b < 0 ? "-" : eng::Pad::ButtonName(b);
  }
}

void ControlsPage::Awake() { MakeRows(); }

void ControlsPage::OnEnable() {
  // A page that is enabled again moves to the end instead of being listed twice.
  std::erase_if(Pages(), [this](const eng::Ref<ControlsPage>& r) { return !r || r.get() == this; });
  Pages().emplace_back(this);
}

void ControlsPage::MakeRows() {
  // Awake and Open both call this, and rows already made are kept.
  if (!rows_.empty()) return;
  if (!Row || !Rows) {
    eng::Debug::LogWarning("ControlsPage: Row (the template) and Rows are needed for the list");
    return;
  }
  // The floor of 1 keeps the divisions below from dividing by zero.
  const int perColumn = std::max(1, rowsPerColumn);
  // Rounds up: at 7 per column, 13 actions would need (13 + 6) / 7 = 2 columns.
  const int columns = (controls::kActionCount + perColumn - 1) / perColumn;
  for (int i = 0; i < controls::kActionCount; ++i) {
    const Action a = static_cast<Action>(i);
    eng::GameObject* row = eng::Instantiate(Row.get(), Rows.get());
    row->name = controls::Info(a).id;
    if (auto* rt = dynamic_cast<eng::RectTransform*>(row->transform())) {
      const int column = i / perColumn, line = i % perColumn;
      // Columns are centred on 0: two of width 540 sit at -270 and 270. Lines run downward, so the
      // third one at height 50 has y = -100.
      rt->SetAnchoredPosition({(float(column) - 0.5f * float(columns - 1)) * columnWidth, -float(line) * rowHeight});
    }
    // The label's translator takes its object's name as the key (the template's own label has
    // none: it is no text of the game).
    if (auto* label = row->GetComponentInChildren<eng::Text>(true)) {
      label->gameObject()->name = controls::Info(a).label;
      label->gameObject()->AddComponent<TranslateME>();
    }
    RowRefs refs;
    refs.key = CaptionOf(row->transform(), "Key");
    refs.pad = CaptionOf(row->transform(), "Pad");
    // The click handlers hold a Ref and test it instead of capturing this, so a click after the
    // page is gone does nothing.
    eng::Ref<ControlsPage> self(this);
    if (eng::Transform* k = row->transform()->Find("Key"))
      if (auto* b = k->gameObject()->GetComponent<eng::Button>())
        b->onClick.listeners.Subscribe([self, i](const eng::Value&) {
          if (ControlsPage* p = self.get()) p->WaitForKey(i);
        });
    if (eng::Transform* p = row->transform()->Find("Pad"))
      if (auto* b = p->gameObject()->GetComponent<eng::Button>()) {
        refs.padButton = b;
        // An action without a default pad button cannot be given one; BeginWait repeats the test
        // for calls that do not come from this button.
        b->interactable = controls::DefaultPad(a) >= 0;
        b->onClick.listeners.Subscribe([self, i](const eng::Value&) {
          if (ControlsPage* pg = self.get()) pg->WaitForPad(i);
        });
      }
    // One entry is pushed per action, in order, so rows_[i] belongs to Action i; ShowBindings and
    // BeginWait rely on that.
    rows_.push_back(refs);
    row->SetActive(true);
  }
  ShowBindings();
}

void ControlsPage::ShowBindings() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Action a = static_cast<Action>(i);
    if (eng::Text* k = rows_[i].key.get()) k->text = controls::KeyName(a);
    if (eng::Text* p = rows_[i].pad.get())
      p->text = controls::DefaultPad(a) >= 0 ? PadLabel(controls::PadOf(a)) : FixedPadLabel(a);
  }
}

void ControlsPage::Open() {
  gameObject()->SetActive(true);
  MakeRows();
  ShowBindings();
  Say("", "");
}

void ControlsPage::Close() {
  EndWait();
  gameObject()->SetActive(false);
}

void ControlsPage::OnDisable() {
  // Covers a page hidden without Close, which would otherwise leave the focus navigation
  // suspended.
  EndWait();
  std::erase_if(Pages(), [this](const eng::Ref<ControlsPage>& r) { return !r || r.get() == this; });
}

void ControlsPage::ResetBindings() {
  // A running wait is dropped first, so the next press cannot change the defaults just restored.
  EndWait();
  controls::ResetAll();
  ShowBindings();
  Say("", "");
}

void ControlsPage::WaitForKey(int a) { BeginWait(a, false); }
void ControlsPage::WaitForPad(int a) { BeginWait(a, true); }

void ControlsPage::BeginWait(int a, bool pad) {
  // A second wait is refused while one runs; otherwise the first row would keep showing "..."
  // until the bindings were next drawn.
  if (a < 0 || a >= controls::kActionCount || waiting()) return;
  if (pad && controls::DefaultPad(static_cast<Action>(a)) < 0) return;
  waitAction_ = a;
  waitPad_ = pad;
  waitFrame_ = eng::Time::frameCount;
  // The arrows, Enter and the d-pad are keys the player may want: they bind instead of moving.
  eng::UIFocus::SetSuspended(true);
  controls::HoldActions();
  RowRefs& row = rows_[size_t(a)];
  if (eng::Text* t = (pad ? row.pad : row.key).get()) t->text = "...";
  const std::string name = ActionName(static_cast<Action>(a));
  if (pad) Say("ctlPressPad", "Press the pad button for {0} (Start: cancel)", name);
  else Say("ctlPressKey", "Press the key for {0} (Escape: cancel)", name);
}

void ControlsPage::EndWait() {
  // Does nothing when idle, so Close, OnDisable and ResetBindings can call it without asking.
  if (!waiting()) return;
  waitAction_ = -1;
  eng::UIFocus::SetSuspended(false);
  // Puts the binding's name back over the "..." that BeginWait wrote, whether or not it changed.
  ShowBindings();
}

void ControlsPage::Update() {
  if (!waiting()) return;
  controls::HoldActions();
  if (eng::Time::frameCount == waitFrame_) return;  // the press that opened the wait
  const Action a = static_cast<Action>(waitAction_);
  // Filled in by BindKey or BindPad when they refuse, to name the action that already holds the
  // input.
  Action clash = Action::Count;
  if (!waitPad_) {
    const eng::KeyCode k = eng::Input::FirstKeyDown();
    if (!k) return;
    // Tested before BindKey, so Escape cannot be bound from this page.
    if (k == eng::Key::Escape) {
      EndWait();
      Say("", "");
      return;
    }
    const bool ok = controls::BindKey(a, k, &clash);
    // A refused key ends the wait too; the player presses the row's button again for another try.
    EndWait();
    if (ok) Say("", "");
    else Say("ctlTaken", "{1} is taken by {0}", ActionName(clash), SDL_GetKeyName(k));
    return;
  }
  const eng::PadButton b = eng::Input::FirstPadButtonDown();
  // This has to come before the b < 0 test, which would return when only Escape on the keyboard
  // was pressed. Start is caught here too, so it never reaches BindPad.
  if (eng::Input::GetKeyDown(eng::Key::Escape) || b == SDL_CONTROLLER_BUTTON_START) {
    EndWait();
    Say("", "");
    return;
  }
  if (b < 0) return;
  const bool ok = controls::BindPad(a, b, &clash);
  EndWait();
  if (ok) Say("", "");
  else Say("ctlTaken", "{1} is taken by {0}", ActionName(clash), PadLabel(b));
}

void ControlsPage::Say(const std::string& key, const std::string& fallback, const std::string& action,
                       const std::string& input) {
  eng::Text* m = Message.get();
  if (!m) return;
  if (key.empty()) {
    m->text.clear();
    return;
  }
  std::string s = GetLang::Lookup(key, fallback);
  Replace(s, "{0}", action);
  Replace(s, "{1}", input);
  m->text = s;
}

bool ControlsPage::StepBack() {
  for (auto it = Pages().rbegin(); it != Pages().rend(); ++it) {
    ControlsPage* p = it->get();
    // Dead or inactive entries are passed over, so true means that a page was really closed, and
    // at most one per call.
    if (!p || !p->isActiveAndEnabled()) continue;
    p->Close();
    return true;
  }
  return false;
}
