#pragma once

#include "engine/data/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Creates registered objects (components and assets) by type name, as files name them.
class TypeRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Object>()>;

  static void Register(std::string_view name, Factory factory);
  /// A new default object of that type, or null when no such type is registered.
  static std::unique_ptr<Object> Create(std::string_view name);
  static bool Has(std::string_view name);
  static std::vector<std::string> Names();
};

template <class T>
struct TypeRegistrar {
  TypeRegistrar() {
    TypeRegistry::Register(T::StaticTypeName(), [] { return std::unique_ptr<Object>(new T()); });
  }
};

}  // namespace engine

#define NG_REGISTER_CONCAT2(a, b) a##b
#define NG_REGISTER_CONCAT(a, b) NG_REGISTER_CONCAT2(a, b)
/// Registers a type declared with NG_OBJECT so that files can create it by name.
#define NG_REGISTER(Type) \
  static const ::engine::TypeRegistrar<Type> NG_REGISTER_CONCAT(ngRegistrar_, __LINE__){};
