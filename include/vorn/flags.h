// A set of an enumeration's flags, as Qt's QFlags<E>: built from one value
// or combined with |, masked with & and ~, and accepted only where that
// enumeration's flags are expected (a bare number or another enumeration's
// value does not convert). The generated headers name each one as Qt does
// (vorn::Qt::Alignment is Flags<vorn::Qt::AlignmentFlag>); it travels as its
// number.
#pragma once

#include <type_traits>

namespace vorn {

template <class E>
class Flags {
 public:
  using enum_type = E;
  /// The number the flags travel as: Qt's QFlags<E>::Int.
  using Int = std::conditional_t<std::is_unsigned_v<std::underlying_type_t<E>>, unsigned int, int>;

  constexpr Flags() noexcept = default;
  constexpr Flags(E value) noexcept : bits_(static_cast<Int>(value)) {}  // NOLINT: implicit, as Qt's
  static constexpr Flags fromInt(Int bits) noexcept {
    Flags flags;
    flags.bits_ = bits;
    return flags;
  }

  constexpr Int toInt() const noexcept { return bits_; }
  /// As Qt's: true when every bit of `value` is set; a zero value only in empty flags.
  constexpr bool testFlag(E value) const noexcept {
    const Int bits = static_cast<Int>(value);
    return bits == 0 ? bits_ == 0 : (bits_ & bits) == bits;
  }
  constexpr explicit operator bool() const noexcept { return bits_ != 0; }
  constexpr bool operator!() const noexcept { return bits_ == 0; }

  constexpr Flags& operator|=(Flags other) noexcept {
    bits_ |= other.bits_;
    return *this;
  }
  constexpr Flags& operator&=(Flags other) noexcept {
    bits_ &= other.bits_;
    return *this;
  }
  constexpr Flags& operator^=(Flags other) noexcept {
    bits_ ^= other.bits_;
    return *this;
  }
  friend constexpr Flags operator|(Flags a, Flags b) noexcept { return fromInt(a.bits_ | b.bits_); }
  friend constexpr Flags operator&(Flags a, Flags b) noexcept { return fromInt(a.bits_ & b.bits_); }
  friend constexpr Flags operator^(Flags a, Flags b) noexcept { return fromInt(a.bits_ ^ b.bits_); }
  friend constexpr Flags operator~(Flags a) noexcept { return fromInt(static_cast<Int>(~a.bits_)); }
  friend constexpr bool operator==(Flags a, Flags b) noexcept { return a.bits_ == b.bits_; }

 private:
  Int bits_ = 0;
};

}  // namespace vorn
