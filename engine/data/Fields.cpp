/*
 * Moves an object's fields to and from JSON, and between objects of one type. Visitors receive a
 * field as an untyped address plus the operations for its type; the reading operations call the
 * checks here, which throw on a wrong kind or range. The reader's Visit turns such an exception
 * into a warning, while a LoadError travels on to the caller. Copying and remapping first gather
 * the fields in a list, then run over it.
 */
#include "engine/data/Fields.h"

#include "engine/core/Log.h"
#include "engine/data/Json.h"

#include <cmath>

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

// In a nested record the inner reader catches an ordinary exception first, so only the inner field
// keeps its default and its siblings are still read.
void JsonFieldReader::Visit(const char* name, void* field, const FieldOps& ops) {
  auto it = json_.find(name);
  if (it == json_.end()) return;
  try {
    ops.read(field, *it, context_);
  } catch (const LoadError& error) {
    // An inner Visit has already named the file and field; wrapping again would add a prefix for
    // each enclosing field. This handler must precede the general one, which would otherwise
    // swallow the LoadError.
    if (error.located) throw;
    throw LoadError(fmt::format("{}: field \"{}\": {}", context_.where, name, error.what()), true, error.reported);
  } catch (const std::exception& error) {
    Log::Warning(fmt::format("{}: field \"{}\": {}; the default is kept", context_.where, name, error.what()));
  }
}

// Indexing creates the key, so keys follow the order of the visits.
void JsonFieldWriter::Visit(const char* name, void* field, const FieldOps& ops) {
  ops.write(field, json_[name], context_);
}

namespace detail {

bool ReadBool(const Json& j) {
  if (!j.is_boolean()) throw std::runtime_error("expected true or false, found " + Excerpt(j));
  return j.get<bool>();
}

std::string ReadString(const Json& j) {
  if (!j.is_string()) throw std::runtime_error("expected a string, found " + Excerpt(j));
  return j.get<std::string>();
}

double ReadNumber(const Json& j, double largest) {
  if (!j.is_number()) throw std::runtime_error("expected a number, found " + Excerpt(j));
  double value = j.get<double>();
  if (!std::isfinite(value)) throw std::runtime_error("the number " + Excerpt(j) + " is out of range");
  // For float, 3.4028235e38 exceeds the limit by about one part in 10^8, within the tolerance, and
  // becomes the largest float; 3.5e38 throws.
  if (std::abs(value) > largest) {
    // The largest float written with its shortest digits reads back a hair above it.
    if (std::abs(value) > largest * (1 + 1e-7)) throw std::runtime_error("the number " + Excerpt(j) + " is out of range");
    value = std::copysign(largest, value);
  }
  return value;
}

int64_t ReadSigned(const Json& j, int64_t lowest, int64_t largest) {
  if (!j.is_number_integer()) throw std::runtime_error("expected an integer, found " + Excerpt(j));
  // The parser stores integers without a minus sign as unsigned. They are compared before the
  // cast, since 9223372036854775808 would turn negative as int64_t.
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() > static_cast<uint64_t>(largest))
      throw std::runtime_error("the integer " + Excerpt(j) + " is out of range");
    return static_cast<int64_t>(j.get<uint64_t>());
  }
  auto value = j.get<int64_t>();
  if (value < lowest || value > largest) throw std::runtime_error("the integer " + Excerpt(j) + " is out of range");
  return value;
}

uint64_t ReadUnsigned(const Json& j, uint64_t largest) {
  if (!j.is_number_integer()) throw std::runtime_error("expected an integer, found " + Excerpt(j));
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() > largest) throw std::runtime_error("the integer " + Excerpt(j) + " is out of range");
    return j.get<uint64_t>();
  }
  auto value = j.get<int64_t>();
  // The sign is tested first: cast to unsigned, -1 would become 18446744073709551615 and pass a
  // full 64-bit limit.
  if (value < 0 || static_cast<uint64_t>(value) > largest)
    throw std::runtime_error("the integer " + Excerpt(j) + " is out of range");
  return static_cast<uint64_t>(value);
}

// `out` is filled along the way, so a bad third number leaves two written. ReadValue therefore
// passes a local array and assigns the field afterwards.
void ReadFloats(const Json& j, float* out, size_t count, const char* shape) {
  if (!j.is_array() || j.size() != count)
    throw std::runtime_error(std::string("expected ") + shape + ", found " + Excerpt(j));
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(ReadNumber(j[i], std::numeric_limits<float>::max()));
}

size_t ReadArraySize(const Json& j, std::optional<size_t> count) {
  if (!count) {
    if (!j.is_array()) throw std::runtime_error("expected an array, found " + Excerpt(j));
  } else if (!j.is_array() || j.size() != *count) {
    throw std::runtime_error("expected an array of " + std::to_string(*count) + ", found " + Excerpt(j));
  }
  return j.size();
}

const Json& ArrayElement(const Json& j, size_t index) { return j[index]; }

std::optional<std::string> ReadPath(const Json& j, const char* what) {
  if (j.is_null()) return std::nullopt;
  if (!j.is_string()) throw std::runtime_error(std::string("expected ") + what + ", found " + Excerpt(j));
  return j.get<std::string>();
}

void ExpectObject(const Json& j) {
  if (!j.is_object()) throw std::runtime_error("expected an object, found " + Excerpt(j));
}

void CopyJson(const Json& from, Json& to) { to = from; }

void WriteBool(Json& j, bool value) { j = value; }
void WriteSigned(Json& j, int64_t value) { j = value; }
void WriteUnsigned(Json& j, uint64_t value) { j = value; }
void WriteDouble(Json& j, double value) { j = value; }
// Stored directly, 0.1f would widen and be written as 0.10000000149011612.
void WriteFloat(Json& j, float value) { j = FloatToJson(value); }
void WriteString(Json& j, const std::string& value) { j = value; }

void WriteFloats(Json& j, const float* values, size_t count) {
  j = Json::array();
  for (size_t i = 0; i < count; ++i) j.push_back(FloatToJson(values[i]));
}

void MakeArray(Json& j) { j = Json::array(); }

// The reference lasts only until the next append, so fill the element before adding another.
Json& AppendElement(Json& j) {
  j.push_back(nullptr);
  return j.back();
}

void MakeObject(Json& j) { j = Json::object(); }

void WritePath(Json& j, const std::optional<std::string>& path) {
  j = path ? Json(*path) : Json(nullptr);
}

}  // namespace detail

namespace {

struct FieldList : FieldVisitor {
  std::vector<std::pair<void*, const FieldOps*>> fields;
  void Visit(const char*, void* field, const FieldOps& ops) override { fields.emplace_back(field, &ops); }
};

}  // namespace

// Fields pair up by position, not name. The copy operation casts both addresses to the target's
// field type, so objects of different types must not be passed.
void CopyFields(Object& source, Object& target) {
  FieldList from, to;
  source.VisitFields(from);
  target.VisitFields(to);
  // Same type, so the same fields in the same order.
  for (size_t i = 0; i < from.fields.size() && i < to.fields.size(); ++i)
    to.fields[i].second->copy(to.fields[i].first, from.fields[i].first);
}

// Only references change, including those inside vectors, arrays and records; one whose target has
// no copy stays as it was.
void RemapFields(Object& object, RefRemapper& remapper) {
  FieldList list;
  object.VisitFields(list);
  for (auto& [field, ops] : list.fields) ops->remap(field, remapper);
}

}  // namespace engine
