#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

namespace engine {

class FieldVisitor;
class Object;

/// Thrown when a null or destroyed reference is used; the frame loop logs it
/// at exception level and goes on with the next callback.
class NullReferenceError : public std::runtime_error {
 public:
  explicit NullReferenceError(const std::string& what) : std::runtime_error(what) {}
};

/// Human-readable name of a C++ type, for error messages.
std::string DemangledName(const std::type_info& type);

/// Shared between an object and every reference to it; cleared when the object dies.
struct ObjectLife {
  Object* object = nullptr;
};

/// Base of everything that can be referenced, saved and registered by type name:
/// scene objects, components and data assets.
class Object {
 public:
  Object() : life_(std::make_shared<ObjectLife>(ObjectLife{this})) {}
  virtual ~Object() { life_->object = nullptr; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::shared_ptr<ObjectLife>& Life() const { return life_; }

  /// Registered type name ("RigidBody", "GameManager").
  virtual std::string_view TypeName() const = 0;
  /// True when this object's type or one of its bases has this name.
  virtual bool IsType(std::string_view name) const { return name == "Object"; }
  /// Visits every saved field (the one `Fields` declaration).
  virtual void VisitFields(FieldVisitor& visitor) {}

  template <class V>
  void Fields(V& v) {}

 private:
  std::shared_ptr<ObjectLife> life_;
};

/// A weak reference that reads as null once its target is destroyed.
/// Using it while null throws NullReferenceError.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) life_ = AsObject(target)->Life();
  }
  Ref(T& target) : Ref(&target) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : life_(other.LifeHandle()), ptr_(other.get()) {}

  T* get() const { return life_ && life_->object ? ptr_ : nullptr; }
  T* operator->() const { return &Checked(); }
  T& operator*() const { return Checked(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

  /// The referenced object as the engine's base type, for saving and remapping.
  Object* object() const { return life_ ? life_->object : nullptr; }
  const std::shared_ptr<ObjectLife>& LifeHandle() const { return life_; }

 private:
  static Object* AsObject(T* target) {
    if constexpr (std::is_base_of_v<Object, T>) {
      return target;
    } else {
      return dynamic_cast<Object*>(target);
    }
  }
  T& Checked() const {
    T* p = get();
    if (!p) throw NullReferenceError("NullReferenceError: the " + DemangledName(typeid(T)) +
                                     " reference is not set or its object was destroyed");
    return *p;
  }

  std::shared_ptr<ObjectLife> life_;
  T* ptr_ = nullptr;
};

/// Reads a pointer that must be set, throwing the engine's null-reference error otherwise.
template <class T>
T& Deref(T* pointer) {
  if (!pointer) throw NullReferenceError("NullReferenceError: the " + DemangledName(typeid(T)) + " is missing");
  return *pointer;
}

}  // namespace engine

/// Declares a registered engine type inside its class: its name, its base
/// (reachable as `Base`) and the hook that runs its `Fields` declaration.
#define NG_OBJECT(Type, BaseType)                                                           \
 public:                                                                                    \
  using Base = BaseType;                                                                    \
  static constexpr std::string_view StaticTypeName() { return #Type; }                      \
  std::string_view TypeName() const override { return #Type; }                              \
  bool IsType(std::string_view name) const override { return name == #Type || Base::IsType(name); } \
  void VisitFields(::engine::FieldVisitor& visitor) override { Fields(visitor); }          \
                                                                                            \
 public:
