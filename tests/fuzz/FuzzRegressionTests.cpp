// Every input a fuzzer found that once failed, and every file its fuzzer starts from, run through
// the same target functions in the ordinary build: each must load or be refused, never crash.
#include "engine/core/FileIO.h"
#include "fuzz/FuzzTargets.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

using Target = int (*)(const uint8_t*, size_t);

// These names tie things together: they are the names before the colon in corpora.txt, the folder
// names under fuzz/regressions and the test parameters below. The map is built on the first call
// and shared afterwards.
const std::map<std::string, Target>& Targets() {
  static const std::map<std::string, Target> targets{
      {"scene_file", fuzz_targets::SceneFile},       {"data_asset", fuzz_targets::DataAsset},
      {"preferences", fuzz_targets::Preferences},    {"wav_file", fuzz_targets::WavFile},
      {"progress_file", fuzz_targets::ProgressFile}, {"recording", fuzz_targets::Recording},
      {"kit_report", fuzz_targets::KitReport},
  };
  return targets;
}

const std::filesystem::path kSource = NEWGAME_SOURCE_DIR;

/// fuzz/corpora.txt: "target: folder folder ...".
std::map<std::string, std::vector<std::filesystem::path>> Corpora() {
  std::map<std::string, std::vector<std::filesystem::path>> corpora;
  std::ifstream in(kSource / "fuzz" / "corpora.txt");
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines must be skipped, since taking the last character off an empty name is undefined.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, folder;
    words >> name;
    name.pop_back();  // the colon
    // A target named on a second line adds to its earlier folders instead of replacing them.
    auto& folders = corpora[name];
    while (words >> folder) folders.push_back(kSource / folder);
    // Added for every target without being listed in the file, so an input saved there is picked
    // up by the next run.
    folders.push_back(kSource / "fuzz" / "regressions" / name);
  }
  return corpora;
}

std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // A folder that is not there gives an empty list; the recursive iterator below would throw
  // instead.
  if (!std::filesystem::is_directory(folder, ec)) return files;
  for (auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Directory order is unspecified, so sorting makes the inputs run in the same order each time.
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzInputs : public testing::TestWithParam<std::string> {};

TEST_P(FuzzInputs, EveryKeptInputLoadsOrIsRefusedWithoutBreakingTheLoader) {
  testing_support::QuietLog log;
  auto corpora = Corpora();
  ASSERT_TRUE(corpora.contains(GetParam())) << "fuzz/corpora.txt names every target";
  Target target = Targets().at(GetParam());
  size_t inputs = 0;
  for (auto& folder : corpora[GetParam()]) {
    for (auto& file : FilesUnder(folder)) {
      auto bytes = engine::ReadFileBytes(file);
      ASSERT_TRUE(bytes) << file;
      // Adds the file's path to any failure reported while this input runs.
      SCOPED_TRACE(file.string());
      // The result is ignored on purpose: loading and refusing are equally good, and what counts
      // is that the call comes back.
      target(bytes->data(), bytes->size());
      ++inputs;
    }
  }
  // Without this, a wrong or empty folder would let the test pass with nothing run.
  EXPECT_GT(inputs, 0u) << "no inputs for " << GetParam();
}

// A target added to Targets() needs its name here as well, or its inputs are not run; a name
// missing from Targets() makes at() throw.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs,
                         testing::Values("scene_file", "data_asset", "preferences", "wav_file", "progress_file",
                                         "recording", "kit_report"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(FuzzCorpora, EveryTargetHasItsFoldersAndEveryFolderExists) {
  auto corpora = Corpora();
  for (auto& [name, target] : Targets()) {
    ASSERT_TRUE(corpora.contains(name)) << name;
    for (auto& folder : corpora[name]) {
      // The regressions folder is added by Corpora whether it exists or not, so a target with no
      // saved failures yet is allowed to lack it.
      if (folder.parent_path().filename() != "regressions") {
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
      }
    }
  }
  // Every target was found above, so equal sizes mean the file names no unknown target either.
  EXPECT_EQ(corpora.size(), Targets().size());
}

}  // namespace
