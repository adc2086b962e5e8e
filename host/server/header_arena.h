// Memory for one request's header fields. Beast gives each field of a parsed
// header an allocation of its own; a connection parses its requests one at a
// time, so one buffer of its own, emptied before each request, serves them
// all without the heap. What does not fit goes to the heap as before.
#pragma once

#include <cstddef>
#include <new>

namespace vorn::uihost {

class HeaderArena {
 public:
  static constexpr std::size_t kBytes = 4096;

  HeaderArena() = default;
  HeaderArena(const HeaderArena&) = delete;
  HeaderArena& operator=(const HeaderArena&) = delete;

  /// Forgets every allocation; only when nothing allocated here is in use.
  void reset() { used_ = 0; }

  void* allocate(std::size_t bytes, std::size_t alignment) {
    const std::size_t start = (used_ + alignment - 1) / alignment * alignment;
    if (start + bytes > kBytes) return ::operator new(bytes);
    used_ = start + bytes;
    return bytes_ + start;
  }

  void deallocate(void* pointer) {
    if (!holds(pointer)) ::operator delete(pointer);
  }

 private:
  bool holds(const void* pointer) const {
    const auto* byte = static_cast<const unsigned char*>(pointer);
    return byte >= bytes_ && byte < bytes_ + kBytes;
  }

  alignas(std::max_align_t) unsigned char bytes_[kBytes];
  std::size_t used_ = 0;
};

/// A standard allocator on a HeaderArena (on the heap when it has none).
template <class T>
class HeaderArenaAllocator {
 public:
  using value_type = T;

  HeaderArenaAllocator() = default;
  explicit HeaderArenaAllocator(HeaderArena& arena) : arena_(&arena) {}
  template <class U>
  HeaderArenaAllocator(const HeaderArenaAllocator<U>& other) : arena_(other.arena()) {}  // NOLINT: rebinding

  T* allocate(std::size_t n) {
    if (arena_ == nullptr) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(arena_->allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* pointer, std::size_t) {
    if (arena_ == nullptr) return ::operator delete(pointer);
    arena_->deallocate(pointer);
  }

  HeaderArena* arena() const { return arena_; }

  template <class U>
  bool operator==(const HeaderArenaAllocator<U>& other) const {
    return arena_ == other.arena();
  }
  template <class U>
  bool operator!=(const HeaderArenaAllocator<U>& other) const {
    return arena_ != other.arena();
  }

 private:
  HeaderArena* arena_ = nullptr;
};

}  // namespace vorn::uihost
