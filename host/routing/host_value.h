// A value object the host keeps for the program (QIcon, QSize, QFont, ...):
// a copy owned by the object table until the program destroys it.
#pragma once

#include <utility>

namespace vorn::uihost {

class HostValue {
 public:
  virtual ~HostValue() = default;
  /// The held object, as a pointer to its own class.
  virtual void* self() = 0;
};

template <class T>
class HostValueOf final : public HostValue {
 public:
  explicit HostValueOf(T value) : value_(std::move(value)) {}
  void* self() override { return &value_; }
  T& value() { return value_; }

 private:
  T value_;
};

}  // namespace vorn::uihost
