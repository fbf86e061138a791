/*
 * Walks the registry of authoring commands and checks that some expected names are there and that
 * every summary fits on one line of the help.
 */
#include "engine/data/AuthoringCommands.h"

#include <gtest/gtest.h>

namespace {

// The game's commands register themselves; the authoring program's help prints one line for each.
TEST(AuthoringCommands, EveryCommandOfTheGameHasAOneLineSummaryForTheHelp) {
  const std::vector<std::string> names = engine::AuthoringCommands::Names();
  for (const char* expected : {"Find Goals and Targets", "MakeActiveRagdoll", "Enable", "Disable", "set exclude collision"})
    EXPECT_TRUE(engine::AuthoringCommands::Has(expected)) << expected;
  for (const std::string& name : names) {
    const std::string summary = engine::AuthoringCommands::Summary(name);
    // Summary gives an empty string for an unknown name too, as the last check shows.
    EXPECT_FALSE(summary.empty()) << name;
    EXPECT_EQ(summary.find('\n'), std::string::npos) << name;
    // Name and summary share the line, so a longer name leaves less room for its summary.
    EXPECT_LE(name.size() + summary.size(), 110u) << name << ": too long for one line of the help";
  }
  EXPECT_EQ(engine::AuthoringCommands::Summary("No Such Command"), "");
}

}  // namespace
