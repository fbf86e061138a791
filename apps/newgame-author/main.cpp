// Authoring commands on prefab files: loads the prefab, runs the command on the named
// object and saves the file. `newgame-author COMMAND PREFAB [OBJECT]`.
#include "engine/core/Log.h"
#include "engine/data/AuthoringCommands.h"
#include "engine/data/Resources.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/Scene.h"

#include <cstdio>
#include <filesystem>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: newgame-author COMMAND PREFAB_FILE [OBJECT_PATH] [--resources DIR]\ncommands:\n");
  for (auto& name : engine::AuthoringCommands::Names()) std::fprintf(stderr, "  %s\n", name.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::filesystem::path resourceRoot = NEWGAME_RESOURCE_DIR;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--resources" && i + 1 < argc) {
      resourceRoot = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr, "newgame-author: unknown option %s\n", arg.c_str());
      return Usage();
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() < 2 || args.size() > 3) return Usage();
  const std::string& command = args[0];
  const std::filesystem::path file = args[1];
  if (!engine::AuthoringCommands::Has(command)) {
    std::fprintf(stderr, "newgame-author: unknown command \"%s\"\n", command.c_str());
    return Usage();
  }

  engine::Resources resources(resourceRoot, nullptr);
  engine::Scene scene(nullptr, file.string(), false);
  if (!engine::LoadObjectsFromFile(scene, file, &resources)) return 1;
  auto roots = scene.RootObjects();
  if (roots.empty()) {
    engine::Log::Error(file.string() + " holds no object");
    return 1;
  }
  engine::SceneObject* target = roots.front();
  if (args.size() == 3) {
    target = scene.Find(args[2]);
    if (!target) {
      engine::Log::Error(fmt::format("{} has no object \"{}\"", file.string(), args[2]));
      return 1;
    }
  }
  if (!engine::AuthoringCommands::Run(command, *target)) return 1;
  try {
    engine::SaveObjectsToFile(scene, file, "Prefab");
  } catch (const std::exception& error) {
    engine::Log::Exception(error);
    return 1;
  }
  engine::Log::Info(fmt::format("{}: {} done on {}", file.string(), command, target->HierarchyPath()));
  return 0;
}
