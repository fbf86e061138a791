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

  static void Register(std::string name, Command command);
  static bool Has(std::string_view name);
  static bool Run(std::string_view name, SceneObject& target);
  static std::vector<std::string> Names();
};

template <class = void>
struct AuthoringCommandRegistrar {
  AuthoringCommandRegistrar(std::string name, AuthoringCommands::Command command) {
    AuthoringCommands::Register(std::move(name), std::move(command));
  }
};

}  // namespace engine
