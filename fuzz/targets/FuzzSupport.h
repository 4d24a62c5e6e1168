#pragma once
// Shared set-up for the fuzz targets: the game's data folder, a scratch folder per process, and
// a quiet log (the targets throw thousands of bad inputs a second at the loaders; echoing every
// refusal would cost more than the parsing).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

namespace fuzz {

// The checked-out data/ folder (TRUCK_DATA wins) and fuzz/data (the runner's small yard).
std::string GameDataDir();
std::string YardDataDir();
// A folder of this process's own under the temporary folder, made on first use.
const std::string& ScratchDir();
// Writes text to a file (replacing it); false when it cannot.
bool WriteFile(const std::string& path, const std::string& text);
// Turns the log echo off and drops the lines collected so far.
void QuietLog();

// The one-time set-up of a target that reads through the engine's data folder, run on its first
// input: the log made quiet, the engine reset, and the scratch folder made the data folder once
// `fill` has put into it what the target reads beside its input (links to the game's files).
// Every later call returns the same folder at once.
using FillDataFolder = std::function<void(const std::filesystem::path& game, const std::filesystem::path& scratch)>;
const std::string& DataFolderOnce(const FillDataFolder& fill);
// Links game/<entry> as scratch/<entry>, for each entry the game's data folder has.
void LinkEntries(const std::filesystem::path& game, const std::filesystem::path& scratch,
                 std::initializer_list<const char*> entries);

}  // namespace fuzz

// Every target defines this; libFuzzer calls it, and so does the regression replayer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
