/*
 * Holds a process-wide registry from command name to summary and callable, which Register fills
 * and the other methods query.
 */
#include "engine/data/AuthoringCommands.h"

#include <map>

namespace engine {
namespace {
struct Entry {
  std::string summary;
  AuthoringCommands::Command command;
};

// The transparent std::less<> lets find take a string_view without building a std::string.
std::map<std::string, Entry, std::less<>>& Commands() {
  static std::map<std::string, Entry, std::less<>> commands;
  return commands;
}
}  // namespace

void AuthoringCommands::Register(std::string name, std::string summary, Command command) {
  // Registering a name again replaces its earlier summary and command.
  Commands()[std::move(name)] = Entry{std::move(summary), std::move(command)};
}

bool AuthoringCommands::Has(std::string_view name) { return Commands().find(name) != Commands().end(); }

bool AuthoringCommands::Run(std::string_view name, SceneObject& target) {
  auto it = Commands().find(name);
  // False means either an unknown name or a command that itself reported false.
  return it != Commands().end() && it->second.command(target);
}

std::vector<std::string> AuthoringCommands::Names() {
  std::vector<std::string> names;
  // The map iterates in key order, so the list comes out sorted.
  for (auto& [name, entry] : Commands()) names.push_back(name);
  return names;
}

std::string AuthoringCommands::Summary(std::string_view name) {
  auto it = Commands().find(name);
  return it != Commands().end() ? it->second.summary : std::string();
}

}  // namespace engine
