#pragma once
// Data check for scene-check: the checkpoint stores each trailer under its object name as a key,
// so a trailer object named like one of the game's own store keys ("Money", "Level2", "TPX0", ...)
// would overwrite real progress or settings. The checkpoint saver refuses such trailers at run
// time; this finds them in the data before anyone plays.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace flow {

// Warnings, one per offending object, as "file: path: reason". `doc` is a scene file (with
// "objects") or a prefab file (one object). Prefab instances are followed into their prefab
// file (read from the data folder), with the instance's name standing for the prefab root's.
std::vector<std::string> TrailerNameWarnings(const nlohmann::json& doc, const std::string& file);

}  // namespace flow
