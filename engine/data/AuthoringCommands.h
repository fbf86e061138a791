#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

/// The editor-menu commands whose results are saved with a prefab, run by newgame-author.
class AuthoringCommands {
 public:
  /// Returns false when the command failed and the file must not be saved.
  using Command = std::function<bool(SceneObject& target)>;

  /// `summary` is the one line the program's help shows for the command.
  static void Register(std::string name, std::string summary, Command command);
  static bool Has(std::string_view name);
  static bool Run(std::string_view name, SceneObject& target);
  static std::vector<std::string> Names();
  /// The command's one-line summary; empty for an unknown command.
  static std::string Summary(std::string_view name);
};

template <class = void>
struct AuthoringCommandRegistrar {
  AuthoringCommandRegistrar(std::string name, std::string summary, AuthoringCommands::Command command) {
    AuthoringCommands::Register(std::move(name), std::move(summary), std::move(command));
  }
};

}  // namespace engine
