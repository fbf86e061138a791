#pragma once
// A component's saved fields as raw bytes, read and compared without visiting every field: the
// physics world checks every collider and joint for changes made through public fields each step.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace engine::physics_detail {

/// The raw bytes of a component's saved fields in a fixed buffer, so a change made through a public
/// field is seen by comparing two of them without touching the heap. References count by their
/// target; one field may be left out (a joint's drive target, which is tracked on its own).
struct FieldBytes {
  static constexpr size_t kCapacity = 512;
  // The size first: a check then reads the cache lines of the bytes in use and no other.
  size_t size = 0;
  bool overflow = false;  // a type too big for the buffer never compares equal
  std::array<unsigned char, kCapacity> bytes{};

  void Clear() { size = 0, overflow = false; }
  template <class T>
  void Append(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>, "field bytes hold plain values");
    if (size + sizeof(T) > kCapacity) {
      overflow = true;
      return;
    }
    std::memcpy(bytes.data() + size, &value, sizeof(T));
    size += sizeof(T);
  }
  bool operator==(const FieldBytes& other) const {
    return !overflow && !other.overflow && size == other.size && std::memcmp(bytes.data(), other.bytes.data(), size) == 0;
  }
};

/// Where a type's saved fields lie in its objects, in field order: plain fields as byte ranges, with
/// neighbours that touch merged into one, and references, which count by their target. Found once
/// per type, so the per-step check of a component compares a few ranges instead of visiting every
/// field and its nested records.
struct FieldLayout {
  struct Piece {
    uint32_t offset = 0;
    uint32_t size = 0;
    const void* (*target)(const void* field) = nullptr;  // set for a reference
  };
  std::vector<Piece> pieces;
  size_t bytes = 0;  // of the snapshot: the plain bytes and a pointer per reference
};

struct FieldLayoutBuilder {
  FieldLayout& layout;
  const char* object;
  size_t objectSize;
  const void* skip = nullptr;

  void Add(const void* field, size_t size, const void* (*target)(const void*)) {
    size_t offset = static_cast<size_t>(static_cast<const char*>(field) - object);
    assert(offset + size <= objectSize && "a saved field lies inside its object");
    auto& pieces = layout.pieces;
    size_t bytes = target ? sizeof(void*) : size;
    layout.bytes += bytes;
    if (!target && !pieces.empty() && !pieces.back().target && pieces.back().offset + pieces.back().size == offset) {
      pieces.back().size += static_cast<uint32_t>(size);
      return;
    }
    pieces.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(size), target});
  }
  template <class T>
  void operator()(const char*, T& field) {
    if (&field == skip) return;
    if constexpr (requires { field.get(); field.object(); }) {
      Add(&field, sizeof(void*), [](const void* f) -> const void* { return static_cast<const T*>(f)->get(); });
    } else if constexpr (requires(FieldLayoutBuilder& v) { field.Fields(v); }) {
      field.Fields(*this);
    } else {
      static_assert(std::is_trivially_copyable_v<T>, "field bytes hold plain values");
      Add(&field, sizeof(T), nullptr);
    }
  }
};

/// The layout of `T`'s fields, leaving out the member `Skip` (a pointer to member, or nullptr).
template <class T, auto Skip = nullptr>
const FieldLayout& LayoutOf(T& object) {
  static const FieldLayout layout = [&object] {
    FieldLayout built;
    const void* skip = nullptr;
    if constexpr (Skip != nullptr) skip = &(object.*Skip);
    FieldLayoutBuilder builder{built, reinterpret_cast<const char*>(&object), sizeof(T), skip};
    object.Fields(builder);
    return built;
  }();
  return layout;
}

template <class T, auto Skip = nullptr>
void ReadFieldBytes(T& object, FieldBytes& out) {
  out.Clear();
  const FieldLayout& layout = LayoutOf<T, Skip>(object);
  if (layout.bytes > FieldBytes::kCapacity) {
    out.overflow = true;
    return;
  }
  const char* base = reinterpret_cast<const char*>(&object);
  for (const FieldLayout::Piece& piece : layout.pieces) {
    if (piece.target) {
      out.Append(piece.target(base + piece.offset));
    } else {
      std::memcpy(out.bytes.data() + out.size, base + piece.offset, piece.size);
      out.size += piece.size;
    }
  }
}

/// Whether the fields still hold the bytes read before into `stored`, compared in place; `stored`
/// may carry more bytes after the fields' own (`extra`), which the caller compares.
template <class T, auto Skip = nullptr>
bool SameFieldBytes(T& object, const FieldBytes& stored, size_t extra = 0) {
  const FieldLayout& layout = LayoutOf<T, Skip>(object);
  if (stored.overflow || stored.size != layout.bytes + extra) return false;
  const char* base = reinterpret_cast<const char*>(&object);
  const unsigned char* at = stored.bytes.data();
  for (const FieldLayout::Piece& piece : layout.pieces) {
    if (piece.target) {
      const void* target = piece.target(base + piece.offset);
      if (std::memcmp(at, &target, sizeof target) != 0) return false;
      at += sizeof target;
    } else {
      if (std::memcmp(at, base + piece.offset, piece.size) != 0) return false;
      at += piece.size;
    }
  }
  return true;
}

}  // namespace engine::physics_detail
