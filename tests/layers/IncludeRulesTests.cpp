/*
 * Runs the include check over a fixture tree with planted breaches and over the real source tree,
 * which must give none. Describe() turns each result into one string, so a single comparison
 * covers file, line and message, and a failure prints readable text. The fixture's list is
 * compared in order, so it depends on the checker sorting by path and on the exact line numbers
 * inside the fixture files.
 */
#include "tests/layers/IncludeRules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::vector<std::string> Describe(const std::vector<layers::Violation>& violations) {
  std::vector<std::string> lines;
  for (auto& v : violations) lines.push_back(v.file + ":" + std::to_string(v.line) + ": " + v.message);
  return lines;
}

// A small tree with one file per rule, each planted include on a line of its own; the
// lines that keep to the rules (includes downwards, a library inside its wrapper, a
// commented-out include) must not be reported.
TEST(IncludeRules, EveryPlantedIncludeInTheFixtureIsReportedAndNothingElse) {
  // The fixture is scanned as a root of its own, so its top folders are judged as layers, just
  // like those of the real tree.
  auto fixture = std::filesystem::path(NEWGAME_TEST_SOURCE_DIR) / "layers" / "fixture";
  EXPECT_THAT(Describe(layers::CheckIncludes(fixture)),
              ElementsAreArray({
                  "bench/frame.cpp:2: includes the test code \"tests/support/TestEngine.h\"",
                  "engine/core/Upward.h:5: engine/core includes \"engine/scene/Scene.h\" from an engine folder "
                  "that is not below it",
                  "engine/gadgets/Gadget.h:0: engine/gadgets has no place in the engine's folder order",
                  "engine/render/Leak.cpp:4: Bullet header <BulletDynamics/Dynamics/btRigidBody.h> outside the "
                  "engine folders that wrap it",
                  "engine/ui/Peer.h:3: engine/ui includes \"engine/camera/CameraRig.h\" from an engine folder "
                  "that is not below it",
                  "game/Window.cpp:3: SDL header <SDL2/SDL_video.h> outside the engine folders that wrap it",
                  "game/Window.cpp:4: GL header <GL/gl.h> outside the engine folders that wrap it",
                  "kit/Upward.h:4: includes \"game/loop/Main.h\" from a higher layer",
                  "tests/engine/Uses.cpp:2: includes \"tests/game/combat/CombatRigs.h\" from a higher layer",
                  "tests/engine/Uses.cpp:5: SDL header <SDL.h> outside the engine folders that wrap it",
              }));
}

TEST(IncludeRules, TheSourceTreeKeepsToTheLayers) {
  // The macro names the tests folder, so its parent is the root of the source tree.
  auto root = std::filesystem::path(NEWGAME_TEST_SOURCE_DIR).parent_path();
  // Seen from this root, the fixture's files would count as test code and its planted library
  // includes would be reported, so they are skipped.
  EXPECT_THAT(Describe(layers::CheckIncludes(root, {"tests/layers/fixture/", "build/"})), IsEmpty());
}

}  // namespace
