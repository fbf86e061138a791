#pragma once

#include "engine/core/Math.h"
#include "engine/data/Asset.h"
#include "engine/data/JsonFwd.h"
#include "engine/data/Object.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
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
  void Visit(const char* name, void* field, const FieldOps& ops) override;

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

// The JSON work behind the templates below lives in Fields.cpp, so that a header declaring
// fields needs only the JSON library's forward declarations. Each helper throws
// std::runtime_error with the message that the field reader reports.
bool ReadBool(const Json& j);
std::string ReadString(const Json& j);
/// A finite number whose magnitude is at most `largest` (a hair above rounds down to it).
double ReadNumber(const Json& j, double largest);
int64_t ReadSigned(const Json& j, int64_t lowest, int64_t largest);
uint64_t ReadUnsigned(const Json& j, uint64_t largest);
/// `count` floats from an array of exactly that size; `shape` names them for messages ("[x, y]").
void ReadFloats(const Json& j, float* out, size_t count, const char* shape);
/// The array's size; `count`, when given, is the size it must have.
size_t ReadArraySize(const Json& j, std::optional<size_t> count = std::nullopt);
const Json& ArrayElement(const Json& j, size_t index);
/// The string at `j`, or nothing for null; `what` names the expected kind ("an object path").
std::optional<std::string> ReadPath(const Json& j, const char* what);
void ExpectObject(const Json& j);
void CopyJson(const Json& from, Json& to);

void WriteBool(Json& j, bool value);
void WriteSigned(Json& j, int64_t value);
void WriteUnsigned(Json& j, uint64_t value);
void WriteDouble(Json& j, double value);
void WriteFloat(Json& j, float value);
void WriteString(Json& j, const std::string& value);
void WriteFloats(Json& j, const float* values, size_t count);
void MakeArray(Json& j);
/// A new null element at the end of the array `j`.
Json& AppendElement(Json& j);
void MakeObject(Json& j);
/// The path, or null when there is none.
void WritePath(Json& j, const std::optional<std::string>& path);

/// A number read as T, refused when it does not fit (a plain conversion would be undefined).
template <class T>
T ReadFloat(const Json& j) {
  return static_cast<T>(ReadNumber(j, static_cast<double>(std::numeric_limits<T>::max())));
}

template <class T>
T ReadInteger(const Json& j) {
  if constexpr (std::is_signed_v<T>)
    return static_cast<T>(ReadSigned(j, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  else
    return static_cast<T>(ReadUnsigned(j, std::numeric_limits<T>::max()));
}

template <class T>
void ReadValue(const Json& j, T& value, ReadContext& context) {
  if constexpr (std::is_same_v<T, bool>) {
    value = ReadBool(j);
  } else if constexpr (std::is_enum_v<T>) {
    value = static_cast<T>(ReadInteger<std::underlying_type_t<T>>(j));
  } else if constexpr (std::is_integral_v<T>) {
    value = ReadInteger<T>(j);
  } else if constexpr (std::is_floating_point_v<T>) {
    value = ReadFloat<T>(j);
  } else if constexpr (std::is_same_v<T, std::string>) {
    value = ReadString(j);
  } else if constexpr (std::is_same_v<T, Json>) {
    CopyJson(j, value);
  } else if constexpr (std::is_same_v<T, Vector2>) {
    float v[2];
    ReadFloats(j, v, 2, "[x, y]");
    value = Vector2{v[0], v[1]};
  } else if constexpr (std::is_same_v<T, Vector3>) {
    float v[3];
    ReadFloats(j, v, 3, "[x, y, z]");
    value = Vector3{v[0], v[1], v[2]};
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    float v[4];
    ReadFloats(j, v, 4, "[x, y, z, w]");
    value = Quaternion{v[0], v[1], v[2], v[3]};
  } else if constexpr (std::is_same_v<T, Color>) {
    float v[4];
    ReadFloats(j, v, 4, "[r, g, b, a]");
    value = Color{v[0], v[1], v[2], v[3]};
  } else if constexpr (IsVector<T>::value) {
    T items(ReadArraySize(j));
    for (size_t i = 0; i < items.size(); ++i) ReadValue(ArrayElement(j, i), items[i], context);
    value = std::move(items);
  } else if constexpr (IsArray<T>::value) {
    ReadArraySize(j, value.size());
    T items = value;  // a bad element leaves the field as it was, not half read
    for (size_t i = 0; i < items.size(); ++i) ReadValue(ArrayElement(j, i), items[i], context);
    value = std::move(items);
  } else if constexpr (IsRef<T>::value) {
    using Target = std::remove_cv_t<std::remove_pointer_t<decltype(value.get())>>;
    auto path = ReadPath(j, "an object path");
    if (!path) {
      value = nullptr;
      return;
    }
    Object* found = context.ResolveRef(*path, [](Object* o) { return dynamic_cast<Target*>(o) != nullptr; });
    value = found ? dynamic_cast<Target*>(found) : nullptr;
  } else if constexpr (IsSharedPtr<T>::value) {
    using Target = typename T::element_type;
    static_assert(std::is_base_of_v<Asset, Target>, "shared_ptr fields hold assets");
    auto path = ReadPath(j, "an asset path");
    if (!path) {
      value = nullptr;
      return;
    }
    auto asset = context.LoadAsset(*path);
    value = std::dynamic_pointer_cast<Target>(asset);
    if (asset && !value)
      throw std::runtime_error("asset " + *path + " is not a " + std::string(Target::StaticTypeName()));
  } else if constexpr (Record<T>) {
    ExpectObject(j);
    JsonFieldReader reader(j, context);
    VisitRecord(value, reader);
  } else {
    static_assert(sizeof(T) == 0, "this field type cannot be saved");
  }
}

template <class T>
void WriteValue(const T& value, Json& j, WriteContext& context) {
  if constexpr (std::is_same_v<T, bool>) {
    WriteBool(j, value);
  } else if constexpr (std::is_enum_v<T>) {
    WriteValue(static_cast<std::underlying_type_t<T>>(value), j, context);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    WriteSigned(j, value);
  } else if constexpr (std::is_integral_v<T>) {
    WriteUnsigned(j, value);
  } else if constexpr (std::is_same_v<T, float>) {
    WriteFloat(j, value);
  } else if constexpr (std::is_same_v<T, double>) {
    WriteDouble(j, value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    WriteString(j, value);
  } else if constexpr (std::is_same_v<T, Json>) {
    CopyJson(value, j);
  } else if constexpr (std::is_same_v<T, Vector2>) {
    const float v[] = {value.x, value.y};
    WriteFloats(j, v, 2);
  } else if constexpr (std::is_same_v<T, Vector3>) {
    const float v[] = {value.x, value.y, value.z};
    WriteFloats(j, v, 3);
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    const float v[] = {value.x, value.y, value.z, value.w};
    WriteFloats(j, v, 4);
  } else if constexpr (std::is_same_v<T, Color>) {
    const float v[] = {value.r, value.g, value.b, value.a};
    WriteFloats(j, v, 4);
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    MakeArray(j);
    for (auto& item : value) WriteValue(item, AppendElement(j), context);
  } else if constexpr (IsRef<T>::value) {
    WritePath(j, value.object() ? context.RefPath(value.object()) : std::nullopt);
  } else if constexpr (IsSharedPtr<T>::value) {
    WritePath(j, value ? std::optional<std::string>(value->path()) : std::nullopt);
  } else if constexpr (Record<T>) {
    MakeObject(j);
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
// J stays a template parameter so that only callers need the complete JSON type.
template <class T, class J = Json>
J WriteRecord(const T& record, WriteContext& context) {
  J j;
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
