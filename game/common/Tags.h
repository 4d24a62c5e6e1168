#pragma once
// Scene tags and object names the components find each other by.
namespace game::tags {
inline constexpr const char* Player = "Player";
inline constexpr const char* Driver = "Driver";
inline constexpr const char* Tree = "Tree";
inline constexpr const char* HookPoint = "HookPoint";
inline constexpr const char* CamTrigger = "CamTrigger";
inline constexpr const char* Wheel = "Wheel";
inline constexpr const char* Water = "Water";
inline constexpr const char* Rigider = "Rigider";
inline constexpr const char* MainCamera = "MainCamera";
}  // namespace game::tags

namespace game::names {
inline constexpr const char* Canvas = "Canvas";
inline constexpr const char* InfoText = "InfoText";
inline constexpr const char* Audier = "Audier";
inline constexpr const char* CamFollower = "CamFollower";
inline constexpr const char* Loading = "Loading";
inline constexpr const char* Menu = "Menu";  // the main menu scene (build index 1)
}  // namespace game::names
