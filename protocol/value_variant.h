// The std::variant that a Value's opaque storage holds, for the code that
// visits or rewrites values (the JSON writer, the wire conversions, the
// callback parameters). Programs see only vorn/value.h.
#pragma once

#include <new>
#include <variant>

#include "vorn/value.h"

namespace vorn {

template <class List>
struct VariantOfKinds;
template <class... Kinds>
struct VariantOfKinds<value_detail::KindList<Kinds...>> {
  using type = std::variant<std::monostate, Kinds...>;
};

/// Nothing (std::monostate) first, then the kinds in the order of their index.
using ValueVariant = VariantOfKinds<value_detail::Kinds>::type;

struct ValueStorage {
  static ValueVariant& of(Value& value) {
    return *std::launder(reinterpret_cast<ValueVariant*>(value.storage_));
  }
  static const ValueVariant& of(const Value& value) {
    return *std::launder(reinterpret_cast<const ValueVariant*>(value.storage_));
  }
  static void* room(Value& value) { return value.storage_; }
};

/// The variant `value` holds; valid as long as `value` lives. Assigning to it
/// changes the value.
inline ValueVariant& variantOf(Value& value) { return ValueStorage::of(value); }
inline const ValueVariant& variantOf(const Value& value) { return ValueStorage::of(value); }

}  // namespace vorn
