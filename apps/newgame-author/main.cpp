// Authoring commands on prefab files: loads the prefab, runs the command on the named
// object and writes the file back in place.
#include "apps/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/data/AuthoringCommands.h"
#include "engine/data/Resources.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/Scene.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds the text shown under the options in --help. Each name is padded to the longest one plus
// two spaces, so the summaries start in one column: with a longest name of 17 characters, a
// 10-character name is followed by 17 - 10 + 2 = 9 spaces.
std::string CommandList() {
  const std::vector<std::string> names = engine::AuthoringCommands::Names();
  size_t width = 0;
  // This pass has to finish before the rows are built: with width at the maximum, the unsigned
  // width - name.size() below cannot wrap round.
  for (const std::string& name : names) width = std::max(width, name.size());
  std::string text = "\nCommands (quote the names that hold spaces):\n";
  for (const std::string& name : names)
    text += "  " + name + std::string(width - name.size() + 2, ' ') + engine::AuthoringCommands::Summary(name) + "\n";
  text +=
      "\nThe prefab file is rewritten in place when the command succeeds, and left untouched when it fails;\n"
      "keep it under version control.\n"
      "\nExit codes: 0 the command ran and the file was written, 1 the file could not be loaded or saved or the\n"
      "command failed, 2 a bad command line.\n"
      "\nExample: newgame-author MakeActiveRagdoll resources/Prefabs/Ragdoll.json\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command;
  std::filesystem::path file;
  std::string objectPath;
  std::filesystem::path resourceRoot = NEWGAME_RESOURCE_DIR;

  CLI::App app{"Runs one of the editor's authoring commands on an object of a prefab file and saves the result "
               "into the same file."};
  app.name("newgame-author");
  // The empty description keeps the validator from printing all allowed names beside the option;
  // the footer lists them with their summaries instead. An unknown name still ends the program
  // with exit code 2.
  app.add_option("COMMAND", command, "The command to run; see the list below")
      ->required()
      ->check(CLI::IsMember(engine::AuthoringCommands::Names()).description(""));
  app.add_option("PREFAB_FILE", file, "The prefab file to change; it is rewritten in place")
      ->required()
      ->check(CLI::ExistingFile);
  app.add_option("OBJECT_PATH", objectPath,
                 "Path of the object inside the prefab (\"Rider/Body\"); the file's first root object if left out");
  app.add_option("--resources", resourceRoot, "Resource folder that the prefabs named inside the file come from")
      ->check(CLI::ExistingDirectory)
      ->capture_default_str();
  app.footer(CommandList());
  if (auto code = apps::ParseCommandLine(app, argc, argv)) return *code;

  engine::Resources resources(resourceRoot, nullptr);
  engine::Scene scene(nullptr, file.string(), false);
  if (!engine::LoadObjectsFromFile(scene, file, &resources)) return 1;
  auto roots = scene.RootObjects();
  // An empty scene stops here because front() below needs at least one root.
  if (roots.empty()) {
    engine::Log::Error(file.string() + " holds no object");
    return 1;
  }
  engine::SceneObject* target = roots.front();
  // An empty path keeps the first root as the target. A path that finds nothing is an error and
  // does not fall back to that root, so a mistyped path cannot change the wrong object.
  if (!objectPath.empty()) {
    target = scene.Find(objectPath);
    if (!target) {
      engine::Log::Error(fmt::format("{} has no object \"{}\"", file.string(), objectPath));
      return 1;
    }
  }
  // The command works on the scene in memory. Returning here, before the save, is what leaves the
  // file untouched on failure, even if the command had already changed part of the scene.
  if (!engine::AuthoringCommands::Run(command, *target)) return 1;
  try {
    // The whole scene is written, not just the target. An exception from the save becomes a log
    // entry and exit code 1.
    engine::SaveObjectsToFile(scene, file, "Prefab");
  } catch (const std::exception& error) {
    engine::Log::Exception(error);
    return 1;
  }
  // The target is used again after the command has run, so a command must not destroy the object
  // it is given.
  engine::Log::Info(fmt::format("{}: {} done on {}", file.string(), command, target->HierarchyPath()));
  return 0;
}
