#pragma once
// Controls the pointer can operate: Button, Slider, Toggle, Dropdown. Each takes pointer events
// from UISystem (a press and release on the same control is a click) and fires designer-bound
// eng::Events (see engine/core/Event.h) that scene files bind to registered operations.
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/math/Color.h"
#include "engine/ui/Property.h"

namespace eng {

class Graphic;
class RectTransform;
class Text;
class Image;

struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
  Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
  Color disabledColor{0.7843137f, 0.7843137f, 0.5f * 0.7843137f + 0.3921569f, 0.5f};
  float colorMultiplier = 1.f;
};

class Selectable : public Component {
 public:
  // false: the control ignores the pointer and draws with disabledColor. Code may still set its
  // value (and its events then fire).
  bool interactable = true;
  // The graphic tinted by the control's state (null: the first Graphic on this object).
  Ref<Graphic> targetGraphic;
  ColorBlock colors;

  // Interactable here and in every CanvasGroup above (up to one that ignores parent groups).
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }
  // State colour for the target graphic.
  Color StateColor() const;
  Graphic* ResolvedTargetGraphic() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

 protected:
  bool pressed_ = false;
};

class Button : public Selectable {
 public:
  Event onClick;  // invoked once per press and release on the button
  void OnPointerClick(const PointerEventData& e) override;
  // Clicks the button from code (as a tap would, but without the pointer).
  void Press();
};

class Slider : public Selectable {
 public:
  enum class Direction : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  // Sets the value; clamped to [minValue, maxValue] and rounded when wholeNumbers. Fires
  // onValueChanged (with the float value) when the stored value changes.
  void SetValue(float v);
  // The same without firing onValueChanged.
  void SetValueWithoutNotify(float v);

  Ref<RectTransform> fillRect;    // stretched from the start to the value
  Ref<RectTransform> handleRect;  // placed at the value
  Direction direction = Direction::LeftToRight;
  float minValue = 0.f;
  float maxValue = 1.f;
  bool wholeNumbers = false;
  Property<Slider, float, &Slider::SetValue> value{this, 0.f};
  Event onValueChanged;

  float normalizedValue() const;
  void SetNormalizedValue(float t);
  // Re-applies clamping and rounding to the stored value and updates fill and handle (after a
  // file set min/max/value), without firing.
  void Refresh();

  void OnEnable() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  // Maps a screen point to a value through the slider's rect (the fill area's parent when there
  // is a fill, else the slider's own) and sets it.
  void SetFromScreenPoint(Vec2 screen);

 private:
  float Tidy(float v) const;
  void UpdateVisuals();
};

class Toggle : public Selectable {
 public:
  // Switches on or off; fires onValueChanged (bool) when it changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  Property<Toggle, bool, &Toggle::SetIsOn> isOn{this, true};
  Ref<Graphic> graphic;  // the check mark: shown while on
  Event onValueChanged;

  void OnPointerClick(const PointerEventData& e) override;
  void OnEnable() override;

 private:
  void UpdateVisuals();
};

// A drop-down: a caption showing the chosen option, and a list of the options that opens when it
// is tapped. Tapping an option chooses it and closes the list; tapping elsewhere closes it.
class Dropdown : public Selectable {
 public:
  // Chooses option v (clamped to the options); fires onValueChanged (int) when it changes.
  void SetValue(int v);
  void SetValueWithoutNotify(int v);

  std::vector<std::string> options;
  Property<Dropdown, int, &Dropdown::SetValue> value{this, 0};
  Ref<Text> captionText;  // shows options[value]
  Event onValueChanged;

  void AddOptions(const std::vector<std::string>& more);
  void ClearOptions();
  void RefreshShownValue();
  bool isExpanded() const;
  void Show();
  void Hide();
  // The list's option objects while open (for tests and the headless runner), in order.
  GameObject* OptionObject(int i) const;

  void OnPointerClick(const PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class DropdownItem;
  Ref<GameObject> list_;       // the open list (a child canvas on top of everything)
  Ref<GameObject> blocker_;    // full-screen catcher that closes the list
};

// One option row of an open drop-down list (made by Dropdown::Show).
class DropdownItem : public Component {
 public:
  Ref<Dropdown> owner;
  int index = 0;
  bool closer = false;  // the full-screen blocker: closes without choosing
  void OnPointerClick(const PointerEventData& e) override;
};

}  // namespace eng

// Also reachable as eng::ui::Name.
namespace eng::ui {
using eng::Selectable;
using eng::Button;
using eng::Slider;
using eng::Toggle;
using eng::Dropdown;
using eng::ColorBlock;
}  // namespace eng::ui
