#pragma once
// A designer-visible value whose assignment goes through its owner's setter, so that writing
//   slider->value = 3;   toggle->isOn = true;   image->fillAmount = 1.4f;
// clamps, rounds and fires the control's events exactly as the control's own code path would.
// Reading works as a plain value (implicit conversion) or as a call: `float v = slider->value;`
// or `slider->value()`. Scene files load the raw value (no events while a scene is built); the
// owner tidies it up (clamp, round) when it becomes active.
#include "engine/core/TypeRegistry.h"

namespace eng {

template <class Owner, class T, void (Owner::*Setter)(T)>
class Property {
 public:
  explicit Property(Owner* owner, T initial = T{}) : owner_(owner), v_(initial) {}
  Property(const Property&) = delete;
  Property& operator=(const Property& o) { return *this = o.get(); }

  operator T() const { return v_; }
  T operator()() const { return v_; }
  T get() const { return v_; }

  Property& operator=(T v) {
    (owner_->*Setter)(v);
    return *this;
  }
  template <class U = T> Property& operator+=(U d) { return *this = static_cast<T>(v_ + d); }
  template <class U = T> Property& operator-=(U d) { return *this = static_cast<T>(v_ - d); }

  // Raw access for the owner (setters store here) and for file loading.
  T& raw() { return v_; }
  const T& raw() const { return v_; }

 private:
  Owner* owner_;
  T v_;
};

template <class Owner, class T, void (Owner::*Setter)(T)>
struct Codec<Property<Owner, T, Setter>> {
  using P = Property<Owner, T, Setter>;
  static json Save(const P& p, SaveContext& ctx) { return Codec<T>::Save(p.raw(), ctx); }
  static void Load(P& p, const json& j, LoadContext& ctx) { Codec<T>::Load(p.raw(), j, ctx); }
  static FieldValue Get(const P& p) { return Codec<T>::Get(p.raw()); }
  // Typed writes go through the owner's setter, as code writing the field does.
  static bool Set(P& p, const FieldValue& x, std::string& error) {
    T v{};
    if (!Codec<T>::Set(v, x, error)) return false;
    p = v;
    return true;
  }
  static std::string Name() { return Codec<T>::Name(); }
};

}  // namespace eng
