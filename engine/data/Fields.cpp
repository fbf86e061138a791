#include "engine/data/Fields.h"

#include "engine/core/Log.h"

namespace engine {

namespace detail {
std::string Excerpt(const Json& j) {
  constexpr size_t kLongest = 60;
  std::string text = j.dump();
  if (text.size() <= kLongest) return text;
  text.resize(kLongest);
  return text + "...";
}
}  // namespace detail

void JsonFieldReader::Visit(const char* name, void* field, const FieldOps& ops) {
  auto it = json_.find(name);
  if (it == json_.end()) return;
  try {
    ops.read(field, *it, context_);
  } catch (const LoadError& error) {
    if (error.located) throw;
    throw LoadError(fmt::format("{}: field \"{}\": {}", context_.where, name, error.what()), true, error.reported);
  } catch (const std::exception& error) {
    Log::Warning(fmt::format("{}: field \"{}\": {}; the default is kept", context_.where, name, error.what()));
  }
}

namespace {

struct FieldList : FieldVisitor {
  std::vector<std::pair<void*, const FieldOps*>> fields;
  void Visit(const char*, void* field, const FieldOps& ops) override { fields.emplace_back(field, &ops); }
};

}  // namespace

void CopyFields(Object& source, Object& target) {
  FieldList from, to;
  source.VisitFields(from);
  target.VisitFields(to);
  // Same type, so the same fields in the same order.
  for (size_t i = 0; i < from.fields.size() && i < to.fields.size(); ++i)
    to.fields[i].second->copy(to.fields[i].first, from.fields[i].first);
}

void RemapFields(Object& object, RefRemapper& remapper) {
  FieldList list;
  object.VisitFields(list);
  for (auto& [field, ops] : list.fields) ops->remap(field, remapper);
}

}  // namespace engine
