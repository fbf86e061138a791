#pragma once

#include <cstddef>
#include <memory>
#include <new>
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

/// Where objects live: blocks of one size together, each size class handing out its lowest free
/// block first. The frame walks components in creation order, so a level built after another was
/// torn down still lies in memory in the order it is walked, and objects of one type sit side by
/// side instead of between strings, lists and physics data. Thread safe; sanitizer builds use the
/// heap so that use after free is still caught.
namespace object_slabs {
/// Blocks larger than this come from the heap.
inline constexpr size_t kLargest = 2048;
void* Allocate(size_t bytes);
void Free(void* block, size_t bytes) noexcept;
/// Blocks handed out and not yet freed, over every size class (0 in sanitizer builds).
size_t LiveBlocks();

/// For the shared state of references, which is asked for on every use of a Ref.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const { return true; }
};
}  // namespace object_slabs

/// Base of everything that can be referenced, saved and registered by type name:
/// scene objects, components and data assets.
class Object {
 public:
  Object() : life_(std::allocate_shared<ObjectLife>(object_slabs::Allocator<ObjectLife>{}, ObjectLife{this})) {}
  virtual ~Object() { life_->object = nullptr; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::shared_ptr<ObjectLife>& Life() const { return life_; }

  // Deleted through a base pointer, the size is the whole object's, as the virtual destructor passes it.
  static void* operator new(size_t bytes) { return object_slabs::Allocate(bytes); }
  static void operator delete(void* block, size_t bytes) noexcept { object_slabs::Free(block, bytes); }
  static void* operator new(size_t bytes, std::align_val_t alignment) { return ::operator new(bytes, alignment); }
  static void operator delete(void* block, size_t, std::align_val_t alignment) noexcept {
    ::operator delete(block, alignment);
  }
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}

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
