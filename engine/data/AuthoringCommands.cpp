#include "engine/data/AuthoringCommands.h"

#include <map>

namespace engine {
namespace {
std::map<std::string, AuthoringCommands::Command, std::less<>>& Commands() {
  static std::map<std::string, AuthoringCommands::Command, std::less<>> commands;
  return commands;
}
}  // namespace

void AuthoringCommands::Register(std::string name, Command command) { Commands()[std::move(name)] = std::move(command); }

bool AuthoringCommands::Has(std::string_view name) { return Commands().find(name) != Commands().end(); }

bool AuthoringCommands::Run(std::string_view name, SceneObject& target) {
  auto it = Commands().find(name);
  return it != Commands().end() && it->second(target);
}

std::vector<std::string> AuthoringCommands::Names() {
  std::vector<std::string> names;
  for (auto& [name, command] : Commands()) names.push_back(name);
  return names;
}

}  // namespace engine
