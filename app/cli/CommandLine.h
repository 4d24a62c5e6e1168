#pragma once
// Command lines of our programs (the game, the runner, the soak, the benches) on CLI11, so every
// program refuses a bad value the same way and `--help` lists every option.
//
// Exit status of a refused command line: 2, with CLI11's message and a pointer to --help on the
// error stream. `--help` prints the option list on the output stream and exits 0.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace cli {

constexpr int kBadCommandLine = 2;

// Refuses an empty value: an empty --prefs or --data would otherwise quietly mean "the default".
inline const CLI::Validator& NotEmpty() {
  static const CLI::Validator v(
      [](std::string& s) { return s.empty() ? std::string("needs a value, not an empty string") : std::string(); },
      "NOT EMPTY");
  return v;
}

// Parses args (without the program name). Nothing when the program goes on; otherwise its exit
// status: 0 after --help, kBadCommandLine after a refusal.
inline std::optional<int> Parse(CLI::App& app, std::vector<std::string> args, std::ostream& out = std::cout,
                                std::ostream& err = std::cerr) {
  std::reverse(args.begin(), args.end());  // CLI11 takes the vector back to front
  try {
    app.parse(args);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError& e) {
    err << app.get_name() << ": " << e.what() << "\n" << "Run with --help for the options.\n";
    return kBadCommandLine;
  }
  return std::nullopt;
}

inline std::optional<int> Parse(CLI::App& app, int argc, char** argv) {
  return Parse(app, std::vector<std::string>(argv + 1, argv + argc));
}

}  // namespace cli
