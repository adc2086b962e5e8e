// The Qt enumeration values the to-do window sends. They travel as plain
// numbers, so the program needs no Qt header to name them.
#pragma once

#include "vorn/value.h"

namespace vorn::todo::qt_values {

inline constexpr Enum kWindowFlagsNone{0};             ///< Qt::Widget
inline constexpr Enum kHorizontal{0x1};                ///< Qt::Horizontal
inline constexpr Enum kApplicationModal{2};            ///< Qt::ApplicationModal
inline constexpr Enum kPortableText{1};                ///< QKeySequence::PortableText
inline constexpr Enum kQuestionIcon{4};                ///< QMessageBox::Question
inline constexpr std::int64_t kYes = 0x00004000;       ///< QMessageBox::Yes
inline constexpr std::int64_t kNo = 0x00010000;        ///< QMessageBox::No
inline constexpr Enum kYesOrNo{kYes | kNo};
inline constexpr Enum kYesButton{kYes};

}  // namespace vorn::todo::qt_values
