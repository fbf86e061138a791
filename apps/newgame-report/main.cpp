// Sums up what the marketing-test kit stored in a data folder: newgame-report [--data-dir DIR] [--json].
#include "apps/CommandLine.h"
#include "apps/ResourceRoot.h"
#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "game/AdKeysNewGame.h"
#include "kit/cpitest/KitReport.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace {

using apps::DefaultResourceRoot;

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir;
  std::string resources;
  bool json = false;
  CLI::App app{"Reports what the marketing-test kit stored: installs, sessions, levels, loops, engagement, play "
               "time, the last session's events and any gap in the outboxes. Exit code 0, or 1 when an outbox has "
               "a gap or a damaged line, 2 for a bad command line."};
  app.add_option("--data-dir", dataDir, "Persistent data folder of the game (default: the game's own)");
  app.add_option("--resources", resources, "Resource folder holding the game's key set")->check(CLI::ExistingDirectory);
  app.add_flag("--json", json, "Print the report as one JSON object");
  if (auto code = apps::ParseCommandLine(app, argc, argv)) return *code;

  // The --data-dir text is not checked by the parser, so the folder test below covers both a given
  // folder and the default one.
  const std::filesystem::path folder = dataDir.empty() ? engine::DefaultDataDir() : std::filesystem::path(dataDir);
  std::error_code ec;
  // With the error_code form, a folder that cannot be examined gives false and does not throw, so
  // it ends the same way as a missing one. The result is 2, since 1 is kept for a report that
  // found gaps.
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "--data-dir %s: no such folder\n", folder.string().c_str());
    return 2;
  }

  // The key set says which attribution token is which event.
  engine::Resources keys(resources.empty() ? DefaultResourceRoot() : std::filesystem::path(resources), nullptr);
  // These stay at their defaults when the key set does not load; the report is still made.
  Vantor::HyperCasual::KitReport::Tokens tokens;
  if (auto setting = keys.Load<NewGame::AdKeysNewGameSetting>(NewGame::AdKeysNewGame::kSettingPath)) {
    tokens.sessionStart = setting->adjustSessionStartEventToken;
    tokens.levelEnd = setting->adjustLevelEndEventToken;
    tokens.levelLoop = setting->adjustLevelLoopEventToken;
    tokens.engagement = setting->adjustEngagementEventToken;
  } else {
    // This goes to stderr, so with --json the standard output still holds nothing but the JSON
    // object.
    std::fprintf(stderr, "The game's key set %s.json is missing under %s: attribution events are listed by token\n",
                 NewGame::AdKeysNewGame::kSettingPath, keys.root().string().c_str());
  }

  const auto report = Vantor::HyperCasual::KitReport::Read(folder, tokens);
  // The dump indents by 2 and leaves non-ASCII text as it is. The replace handler puts a
  // replacement character where stored text is not valid UTF-8; the default handler would throw
  // and lose the whole report.
  if (json)
    std::cout << report.json().dump(2, ' ', false, engine::Json::error_handler_t::replace) << "\n";
  else
    std::cout << report.ToText();
  // The report is printed in full before this, so a script that gets exit code 1 still has the
  // output to look at.
  return report.hasGaps() ? 1 : 0;
}
