#pragma once

#include "engine/core/Math.h"

#include <vector>

namespace engine {

/// Wire shapes for seeing what a component holds in its head (slots, ranges, links). Components
/// fill a list on request; a view that wants them (the window, a tool) draws the list.
class DebugDraw {
 public:
  struct WireSphere {
    Vector3 center;  // world
    float radius = 0;
    Color color;
  };
  struct Line {
    Vector3 from, to;  // world
    Color color;
  };

  void AddWireSphere(Vector3 center, float radius, Color color) { spheres_.push_back({center, radius, color}); }
  void AddLine(Vector3 from, Vector3 to, Color color) { lines_.push_back({from, to, color}); }
  void Clear() {
    spheres_.clear();
    lines_.clear();
  }

  const std::vector<WireSphere>& spheres() const { return spheres_; }
  const std::vector<Line>& lines() const { return lines_; }

 private:
  std::vector<WireSphere> spheres_;
  std::vector<Line> lines_;
};

/// A component that can show itself as debug shapes. `selected` adds the shapes shown only while
/// the object is picked out.
class DebugDrawable {
 public:
  virtual ~DebugDrawable() = default;
  virtual void DrawDebug(DebugDraw& draw, bool selected) const = 0;
};

}  // namespace engine
