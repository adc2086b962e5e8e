// Value's operations over the std::variant in its storage.
#include "vorn/value.h"

#include <cstddef>
#include <new>
#include <utility>
#include <variant>

#include "protocol/value_variant.h"

namespace vorn {

static_assert(sizeof(ValueVariant) <= sizeof(Value) && alignof(ValueVariant) <= alignof(Value),
              "a Value's storage must hold its variant");

namespace {

// Move-constructs kind `index` (from 1) of the variant in `room` from `source`.
template <std::size_t... I>
void moveIn(void* room, std::size_t index, void* source, std::index_sequence<I...>) {
  ((index == I + 1 ? (void)new (room) ValueVariant(
                         std::in_place_index<I + 1>,
                         std::move(*static_cast<std::variant_alternative_t<I + 1, ValueVariant>*>(source)))
                   : (void)0),
   ...);
}

// Index 0 is std::monostate, which moveIn does not handle, so the sequence is one shorter than the
// variant and moveIn adds 1 to each I.
constexpr auto kKinds = std::make_index_sequence<std::variant_size_v<ValueVariant> - 1>{};

}  // namespace

Value::Value() noexcept { new (storage_) ValueVariant(); }

Value::Value(const Value& other) { new (storage_) ValueVariant(variantOf(other)); }

// The source keeps its kind, with moved-from contents; it does not become nothing.
Value::Value(Value&& other) noexcept { new (storage_) ValueVariant(std::move(variantOf(other))); }

Value& Value::operator=(const Value& other) {
  variantOf(*this) = variantOf(other);
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  variantOf(*this) = std::move(variantOf(other));
  return *this;
}

Value::~Value() { variantOf(*this).~ValueVariant(); }

std::size_t Value::kindIndex() const noexcept { return variantOf(*this).index(); }

// The pointer leads into this value's own storage, so it must not be used after the value changes
// kind or is destroyed.
const void* Value::held(std::size_t index) const noexcept {
  const ValueVariant& variant = variantOf(*this);
  if (variant.index() != index) return nullptr;
  return std::visit([](const auto& kind) -> const void* { return &kind; }, variant);
}

// index must be 1 or higher and name the exact type at source; otherwise the storage is left
// without a variant or the cast is wrong. source must not lie inside this value, whose old
// contents are destroyed first.
void Value::adopt(std::size_t index, void* source) noexcept {
  variantOf(*this).~ValueVariant();
  moveIn(storage_, index, source, kKinds);
}

// Kinds must match as well as contents: a float 1 and a double 1 differ, and a NaN differs even
// from itself.
bool operator==(const Value& a, const Value& b) { return variantOf(a) == variantOf(b); }

}  // namespace vorn
