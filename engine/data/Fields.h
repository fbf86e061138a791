#pragma once

#include "engine/core/Math.h"
#include "engine/data/Asset.h"
#include "engine/data/Json.h"
#include "engine/scene/Object.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

/// A fault that refuses the whole file being read, and the files that contain it: a wrong
/// structure, a file that contains itself, nesting past the limits.
class LoadError : public std::runtime_error {
 public:
  /// `located` once the message names the file, the object path and the field; `reported` once
  /// it was logged, so that the files around the faulty one are refused without a line each.
  explicit LoadError(const std::string& what, bool located = true, bool reported = false)
      : std::runtime_error(what), located(located), reported(reported) {}
  bool located;
  bool reported;
};

/// Resolves what a file names: object paths ("Rider/Body#PidManager") and asset paths.
class ReadContext {
 public:
  virtual ~ReadContext() = default;
  /// The object or component at `path` that `accepts` takes, or null with a warning.
  virtual Object* ResolveRef(const std::string& path, const std::function<bool(Object*)>& accepts) = 0;
  virtual std::shared_ptr<Asset> LoadAsset(const std::string& path) = 0;
  /// Names the file and object being read, for messages.
  std::string where;
};

class WriteContext {
 public:
  virtual ~WriteContext() = default;
  /// The path that names this object or component in the file, or nothing when it lies outside.
  virtual std::optional<std::string> RefPath(Object* target) = 0;
};

/// Maps template objects to their copies while instantiating.
class RefRemapper {
 public:
  virtual ~RefRemapper() = default;
  /// The copy of `original`, or null when it lies outside the copied hierarchy.
  virtual Object* Map(Object* original) = 0;
};

/// Type-erased operations on one field type, made once per type.
struct FieldOps {
  void (*read)(void* field, const Json& json, ReadContext& context);
  void (*write)(const void* field, Json& json, WriteContext& context);
  void (*copy)(void* target, const void* source);
  void (*remap)(void* field, RefRemapper& remapper);
};

template <class T>
const FieldOps& OpsFor();

/// Walks the saved fields of an object: `v("health", health)` in `Fields`.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  template <class T>
  void operator()(const char* name, T& field) {
    Visit(name, &field, OpsFor<std::remove_cv_t<T>>());
  }
  virtual void Visit(const char* name, void* field, const FieldOps& ops) = 0;
};

/// Reads every field present in a JSON object; absent fields keep their defaults,
/// ill-typed ones are reported and keep their defaults too.
class JsonFieldReader : public FieldVisitor {
 public:
  JsonFieldReader(const Json& json, ReadContext& context) : json_(json), context_(context) {}
  void Visit(const char* name, void* field, const FieldOps& ops) override;

 private:
  const Json& json_;
  ReadContext& context_;
};

class JsonFieldWriter : public FieldVisitor {
 public:
  JsonFieldWriter(Json& json, WriteContext& context) : json_(json), context_(context) {}
  void Visit(const char* name, void* field, const FieldOps& ops) override { ops.write(field, json_[name], context_); }

 private:
  Json& json_;
  WriteContext& context_;
};

/// Copies every field of one object onto another of the same type.
void CopyFields(Object& source, Object& target);
/// Points every reference of `object` that names a template object at its copy.
void RemapFields(Object& object, RefRemapper& remapper);

namespace detail {

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsArray : std::false_type {};
template <class T, size_t N> struct IsArray<std::array<T, N>> : std::true_type {};
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type {};
template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

struct ProbeVisitor {
  template <class F>
  void operator()(const char*, F&) {}
};
template <class T>
concept Record = !std::is_base_of_v<Object, T> && requires(T& t, ProbeVisitor& v) { t.Fields(v); };

/// Runs a record's `Fields` against an engine visitor.
template <class T>
void VisitRecord(T& record, FieldVisitor& visitor) {
  record.Fields(visitor);
}

template <class T>
void ReadValue(const Json& j, T& value, ReadContext& context);
template <class T>
void WriteValue(const T& value, Json& j, WriteContext& context);
template <class T>
void RemapValue(T& value, RefRemapper& remapper);

/// A value as messages quote it: whole when short, else its start, so that a hostile file
/// cannot make a log line of megabytes.
std::string Excerpt(const Json& j);

/// A number read as T, refused when it does not fit (a plain conversion would be undefined).
template <class T>
T ReadFloat(const Json& j) {
  if (!j.is_number()) throw std::runtime_error("expected a number, found " + Excerpt(j));
  double value = j.get<double>();
  const double largest = static_cast<double>(std::numeric_limits<T>::max());
  if (!std::isfinite(value)) throw std::runtime_error("the number " + Excerpt(j) + " is out of range");
  if (std::abs(value) > largest) {
    // The largest float written with its shortest digits reads back a hair above it.
    if (std::abs(value) > largest * (1 + 1e-7)) throw std::runtime_error("the number " + Excerpt(j) + " is out of range");
    value = std::copysign(largest, value);
  }
  return static_cast<T>(value);
}

template <class T>
T ReadInteger(const Json& j) {
  if (!j.is_number_integer()) throw std::runtime_error("expected an integer, found " + Excerpt(j));
  if (j.is_number_unsigned()) {
    auto value = j.get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<T>::max()))
      throw std::runtime_error("the integer " + Excerpt(j) + " is out of range");
    return static_cast<T>(value);
  }
  auto value = j.get<int64_t>();
  if constexpr (std::is_signed_v<T>) {
    if (value < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        value > static_cast<int64_t>(std::numeric_limits<T>::max()))
      throw std::runtime_error("the integer " + Excerpt(j) + " is out of range");
  } else if (value < 0 || static_cast<uint64_t>(value) > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
    throw std::runtime_error("the integer " + Excerpt(j) + " is out of range");
  }
  return static_cast<T>(value);
}

template <class T>
void ReadValue(const Json& j, T& value, ReadContext& context) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) throw std::runtime_error("expected true or false, found " + Excerpt(j));
    value = j.get<bool>();
  } else if constexpr (std::is_enum_v<T>) {
    value = static_cast<T>(ReadInteger<std::underlying_type_t<T>>(j));
  } else if constexpr (std::is_integral_v<T>) {
    value = ReadInteger<T>(j);
  } else if constexpr (std::is_floating_point_v<T>) {
    value = ReadFloat<T>(j);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) throw std::runtime_error("expected a string, found " + Excerpt(j));
    value = j.get<std::string>();
  } else if constexpr (std::is_same_v<T, Json>) {
    value = j;
  } else if constexpr (std::is_same_v<T, Vector2>) {
    if (!j.is_array() || j.size() != 2) throw std::runtime_error("expected [x, y], found " + Excerpt(j));
    value = Vector2{ReadFloat<float>(j[0]), ReadFloat<float>(j[1])};
  } else if constexpr (std::is_same_v<T, Vector3>) {
    if (!j.is_array() || j.size() != 3) throw std::runtime_error("expected [x, y, z], found " + Excerpt(j));
    value = Vector3{ReadFloat<float>(j[0]), ReadFloat<float>(j[1]), ReadFloat<float>(j[2])};
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    if (!j.is_array() || j.size() != 4) throw std::runtime_error("expected [x, y, z, w], found " + Excerpt(j));
    value = Quaternion{ReadFloat<float>(j[0]), ReadFloat<float>(j[1]), ReadFloat<float>(j[2]), ReadFloat<float>(j[3])};
  } else if constexpr (std::is_same_v<T, Color>) {
    if (!j.is_array() || j.size() != 4) throw std::runtime_error("expected [r, g, b, a], found " + Excerpt(j));
    value = Color{ReadFloat<float>(j[0]), ReadFloat<float>(j[1]), ReadFloat<float>(j[2]), ReadFloat<float>(j[3])};
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) throw std::runtime_error("expected an array, found " + Excerpt(j));
    T items(j.size());
    for (size_t i = 0; i < j.size(); ++i) ReadValue(j[i], items[i], context);
    value = std::move(items);
  } else if constexpr (IsArray<T>::value) {
    if (!j.is_array() || j.size() != value.size())
      throw std::runtime_error("expected an array of " + std::to_string(value.size()) + ", found " + Excerpt(j));
    for (size_t i = 0; i < value.size(); ++i) ReadValue(j[i], value[i], context);
  } else if constexpr (IsRef<T>::value) {
    using Target = std::remove_cv_t<std::remove_pointer_t<decltype(value.get())>>;
    if (j.is_null()) {
      value = nullptr;
      return;
    }
    if (!j.is_string()) throw std::runtime_error("expected an object path, found " + Excerpt(j));
    Object* found = context.ResolveRef(j.get<std::string>(),
                                       [](Object* o) { return dynamic_cast<Target*>(o) != nullptr; });
    value = found ? dynamic_cast<Target*>(found) : nullptr;
  } else if constexpr (IsSharedPtr<T>::value) {
    using Target = typename T::element_type;
    static_assert(std::is_base_of_v<Asset, Target>, "shared_ptr fields hold assets");
    if (j.is_null()) {
      value = nullptr;
      return;
    }
    if (!j.is_string()) throw std::runtime_error("expected an asset path, found " + Excerpt(j));
    auto asset = context.LoadAsset(j.get<std::string>());
    value = std::dynamic_pointer_cast<Target>(asset);
    if (asset && !value) throw std::runtime_error("asset " + j.get<std::string>() + " is not a " +
                                                  std::string(Target::StaticTypeName()));
  } else if constexpr (Record<T>) {
    if (!j.is_object()) throw std::runtime_error("expected an object, found " + Excerpt(j));
    JsonFieldReader reader(j, context);
    VisitRecord(value, reader);
  } else {
    static_assert(sizeof(T) == 0, "this field type cannot be saved");
  }
}

template <class T>
void WriteValue(const T& value, Json& j, WriteContext& context) {
  if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_same_v<T, std::string> ||
                std::is_same_v<T, Json> || std::is_same_v<T, double>) {
    j = value;
  } else if constexpr (std::is_enum_v<T>) {
    j = static_cast<std::underlying_type_t<T>>(value);
  } else if constexpr (std::is_same_v<T, float>) {
    j = FloatToJson(value);
  } else if constexpr (std::is_same_v<T, Vector2>) {
    j = Json::array({FloatToJson(value.x), FloatToJson(value.y)});
  } else if constexpr (std::is_same_v<T, Vector3>) {
    j = Json::array({FloatToJson(value.x), FloatToJson(value.y), FloatToJson(value.z)});
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    j = Json::array({FloatToJson(value.x), FloatToJson(value.y), FloatToJson(value.z), FloatToJson(value.w)});
  } else if constexpr (std::is_same_v<T, Color>) {
    j = Json::array({FloatToJson(value.r), FloatToJson(value.g), FloatToJson(value.b), FloatToJson(value.a)});
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    j = Json::array();
    for (auto& item : value) {
      Json element;
      WriteValue(item, element, context);
      j.push_back(std::move(element));
    }
  } else if constexpr (IsRef<T>::value) {
    auto path = value.object() ? context.RefPath(value.object()) : std::nullopt;
    j = path ? Json(*path) : Json(nullptr);
  } else if constexpr (IsSharedPtr<T>::value) {
    j = value ? Json(value->path()) : Json(nullptr);
  } else if constexpr (Record<T>) {
    j = Json::object();
    JsonFieldWriter writer(j, context);
    VisitRecord(const_cast<T&>(value), writer);
  } else {
    static_assert(sizeof(T) == 0, "this field type cannot be saved");
  }
}

template <class T>
void RemapValue(T& value, RefRemapper& remapper) {
  if constexpr (IsRef<T>::value) {
    using Target = std::remove_cv_t<std::remove_pointer_t<decltype(value.get())>>;
    if (Object* mapped = remapper.Map(value.object())) value = dynamic_cast<Target*>(mapped);
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    for (auto& item : value) RemapValue(item, remapper);
  } else if constexpr (Record<T>) {
    struct Remap : FieldVisitor {
      RefRemapper& remapper;
      explicit Remap(RefRemapper& r) : remapper(r) {}
      void Visit(const char*, void* field, const FieldOps& ops) override { ops.remap(field, remapper); }
    } visitor(remapper);
    VisitRecord(value, visitor);
  }
}

}  // namespace detail

template <class T>
const FieldOps& OpsFor() {
  static const FieldOps ops{
      [](void* field, const Json& json, ReadContext& context) {
        detail::ReadValue(json, *static_cast<T*>(field), context);
      },
      [](const void* field, Json& json, WriteContext& context) {
        detail::WriteValue(*static_cast<const T*>(field), json, context);
      },
      [](void* target, const void* source) { *static_cast<T*>(target) = *static_cast<const T*>(source); },
      [](void* field, RefRemapper& remapper) { detail::RemapValue(*static_cast<T*>(field), remapper); },
  };
  return ops;
}

/// Reads a plain record (a struct with `Fields`) from JSON text, for files such as saved data.
template <class T>
void ReadRecord(const Json& json, T& record, ReadContext& context) {
  detail::ReadValue(json, record, context);
}
template <class T>
Json WriteRecord(const T& record, WriteContext& context) {
  Json j;
  detail::WriteValue(record, j, context);
  return j;
}

/// A context for files that hold no references or assets.
class PlainContext : public ReadContext, public WriteContext {
 public:
  Object* ResolveRef(const std::string&, const std::function<bool(Object*)>&) override { return nullptr; }
  std::shared_ptr<Asset> LoadAsset(const std::string&) override { return nullptr; }
  std::optional<std::string> RefPath(Object*) override { return std::nullopt; }
};

}  // namespace engine
