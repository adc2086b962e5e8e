// The Qt enumeration values the application sends. They travel as plain
// numbers, so the program needs no Qt header to name them.
#pragma once

#include <cstdint>

namespace vorn::qt_enums {

inline constexpr std::int64_t kWindowFlagsNone = 0;  ///< Qt::Widget
inline constexpr std::int64_t kAlignCenter = 132;    ///< Qt::AlignHCenter | Qt::AlignVCenter
inline constexpr std::int64_t kIconModeNormal = 0;   ///< QIcon::Normal
inline constexpr std::int64_t kIconStateOff = 1;     ///< QIcon::Off

}  // namespace vorn::qt_enums
