/*
 * Scans a source tree for includes that break the layering and returns one entry for each breach.
 * CheckIncludes() collects and sorts the files, then reads them line by line and picks out
 * includes with a regular expression. PlaceOf() turns both the including file and a quoted target
 * into a layer rank and, for engine code, a folder, and the two places are compared. Includes in
 * angle brackets are matched against the library table instead. The preprocessor isn't run, so an
 * include in an inactive #if branch counts too.
 */
#include "tests/layers/IncludeRules.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>

namespace layers {
namespace {

// The layers from the bottom. Tests, benchmarks and fuzzers sit on top; a test folder takes
// the rank of the layer it tests (tests/support serves the engine's tests).
const std::map<std::string, int> kLayerRank = {
    {"engine", 0}, {"services", 1}, {"kit", 2}, {"game", 3}, {"apps", 4}, {"bench", 5}, {"fuzz", 5}, {"tests", 5},
};

// The engine's folders from the bottom; a folder includes only folders of a lower rank, so
// two folders of one rank never include each other and no circle can form.
const std::map<std::string, int> kEngineFolderRank = {
    {"core", 0},    {"data", 1},    {"scene", 2},  {"app", 3},    {"audio", 4}, {"debug", 4}, {"physics", 4},
    {"render", 4},  {"camera", 5},  {"ui", 5},     {"anim", 6},   {"input", 6}, {"tween", 6}, {"window", 7},
};

// `header` has to match the whole include path. Code outside the engine's folders has an empty
// folder name, which no `owners` set contains.
struct Library {
  const char* name;
  std::regex header;
  std::set<std::string> owners;  // engine folders that may include it
};

// The list is static, so the expressions are compiled once, on the first call, and not for each
// include.
const std::vector<Library>& Libraries() {
  static const std::vector<Library> libraries = {
      {"Bullet",
       std::regex(R"(^(bt[A-Za-z0-9_]*\.h|(BulletCollision|BulletDynamics|BulletSoftBody|LinearMath|Bullet3[A-Za-z]*|bullet)/.*))"),
       {"physics"}},
      {"SDL", std::regex(R"(^(SDL[A-Za-z0-9_]*\.h|SDL2/.*))"), {"audio", "window"}},
      {"GL", std::regex(R"(^(GL|GLES[0-9]*|EGL|KHR|glad|epoxy)/.*)"), {"render", "window"}},
  };
  return libraries;
}

// The result has at least one element, since an empty path gives one empty part; PlaceOf() relies
// on this when it reads the first. "engine/ui/Canvas.h" gives "engine", "ui" and "Canvas.h".
std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

/// Where a file or include target sits: its layer's rank, and for engine code its folder.
struct Place {
  std::string layer;
  int rank = 0;
  std::string engineFolder;  // set for engine/<folder>/... outside tests
  // Needed beside the rank: tests/engine has rank 0 just like engine, so ranks alone wouldn't stop
  // engine code from including tests.
  bool test = false;
};

// Gives nothing for a path without a known layer in front, such as a bare "Foo.h".
// "tests/kit/input/A.cpp" gets rank 2 from the kit; "tests/layers/A.cpp" keeps rank 5, because
// "layers" is not a layer.
std::optional<Place> PlaceOf(const std::string& path) {
  auto parts = Parts(path);
  auto layer = kLayerRank.find(parts[0]);
  if (layer == kLayerRank.end() || parts.size() < 2) return std::nullopt;
  Place place{layer->first, layer->second, "", false};
  if (place.layer == "tests") {
    place.test = true;
    std::string tested = parts[1] == "support" ? "engine" : parts[1];
    if (auto it = kLayerRank.find(tested); it != kLayerRank.end() && tested != "tests") place.rank = it->second;
  } else if (place.layer == "engine" && parts.size() > 2) {
    place.engineFolder = parts[1];
  }
  return place;
}

bool IsSource(const std::filesystem::path& file) {
  static const std::set<std::string> extensions = {".h", ".hpp", ".cpp", ".cc", ".inl"};
  return extensions.count(file.extension().string()) > 0;
}

}  // namespace

std::vector<Violation> CheckIncludes(const std::filesystem::path& root, const std::vector<std::string>& skip) {
  // Only blanks may stand before the '#', so a line commented out with // doesn't match. Group 1
  // is the opening bracket or quote, group 2 the path.
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Violation> found;
  std::vector<std::string> files;
  for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
    // The '/' form is what Parts() splits on and what the prefixes in `skip` are written in, on
    // any platform.
    std::string relative = entry.path().lexically_relative(root).generic_string();
    bool skipped = false;
    // A plain comparison of leading text: "build" would also skip "builder/", so a folder's prefix
    // should end in '/'.
    for (auto& prefix : skip) skipped = skipped || relative.rfind(prefix, 0) == 0;
    if (!skipped && PlaceOf(relative)) files.push_back(relative);
  }
  // Directory iteration has no fixed order; sorting makes the report the same on each run.
  std::sort(files.begin(), files.end());

  for (auto& file : files) {
    Place from = *PlaceOf(file);
    if (!from.engineFolder.empty() && !kEngineFolderRank.count(from.engineFolder)) {
      found.push_back({file, 0, "engine/" + from.engineFolder + " has no place in the engine's folder order"});
      continue;
    }
    std::ifstream in(root / file);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
      std::smatch match;
      if (!std::regex_search(text, match, include)) continue;
      const std::string target = match[2];
      if (match[1] == "<") {
        for (auto& library : Libraries()) {
          if (!std::regex_match(target, library.header)) continue;
          if (from.test || !library.owners.count(from.engineFolder))
            found.push_back({file, number, std::string(library.name) + " header <" + target +
                                               "> outside the engine folders that wrap it"});
        }
        continue;
      }
      auto to = PlaceOf(target);
      if (!to) continue;
      // Comes before the rank check, which would miss it: bench has rank 5, while tests/support
      // has only rank 0.
      if (to->test && !from.test) {
        found.push_back({file, number, "includes the test code \"" + target + "\""});
      } else if (to->rank > from.rank) {
        found.push_back({file, number, "includes \"" + target + "\" from a higher layer"});
      } else if (!from.engineFolder.empty() && !to->engineFolder.empty() && to->engineFolder != from.engineFolder) {
        auto targetRank = kEngineFolderRank.find(to->engineFolder);
        // Equal ranks are refused too: ui and camera are both 5, so neither may include the other.
        // A target folder missing from the table is refused as well.
        if (targetRank == kEngineFolderRank.end() || targetRank->second >= kEngineFolderRank.at(from.engineFolder))
          found.push_back({file, number, "engine/" + from.engineFolder + " includes \"" + target +
                                             "\" from an engine folder that is not below it"});
      }
    }
  }
  return found;
}

}  // namespace layers
