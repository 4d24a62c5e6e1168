#pragma once
// The runner's commands, one table: a name, how it is written, what it does, and its handler.
// `help` prints the table; the README's list is this table.
#include <string_view>
#include <vector>

#include "app/sim/ScriptValue.h"

namespace sim {

class Session;

struct Command {
  std::string_view name;
  std::string_view usage;  // the whole line as a script writes it
  std::string_view what;
  int (*run)(Session& s, const std::vector<Token>& t);  // t[0] is the command's name
};

const std::vector<Command>& Commands();
const Command* FindCommand(std::string_view name);

}  // namespace sim
