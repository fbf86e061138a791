#pragma once
// An object's hierarchy path ("Root/Child/Leaf") written straight into a formatted line, so a warning
// raised in the middle of a frame allocates nothing; SceneObject::HierarchyPath builds a string.

#include "engine/scene/SceneObject.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace engine {

struct PathText {
  const SceneObject& object;
};

namespace detail {
template <class Out>
Out WritePath(const Transform& t, Out out) {
  if (const Transform* parent = t.parent()) {
    out = WritePath(*parent, out);
    *out++ = '/';
  }
  const std::string& name = t.object().name();
  return std::copy(name.begin(), name.end(), out);
}
}  // namespace detail

}  // namespace engine

template <>
struct fmt::formatter<engine::PathText> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const engine::PathText& path, Context& context) const {
    return engine::detail::WritePath(path.object.transform(), context.out());
  }
};
