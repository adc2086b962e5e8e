// Every Qt enumeration value the editor sends, in one place. They travel as
// plain numbers, so the program needs no Qt header to name them; each
// constant carries its Qt name.
#pragma once

#include <cstdint>

#include "vorn/value.h"

namespace vorn::editor::qt_values {

inline constexpr Enum kNewKeys{6};     ///< QKeySequence::New
inline constexpr Enum kCutKeys{8};     ///< QKeySequence::Cut
inline constexpr Enum kCopyKeys{9};    ///< QKeySequence::Copy
inline constexpr Enum kPasteKeys{10};  ///< QKeySequence::Paste
inline constexpr Enum kUndoKeys{11};   ///< QKeySequence::Undo
inline constexpr Enum kRedoKeys{12};   ///< QKeySequence::Redo
inline constexpr Enum kQuitKeys{65};   ///< QKeySequence::Quit
inline constexpr int kAccepted = 1;    ///< QDialog::Accepted, what exec() gives for OK
inline constexpr std::int64_t kYes = 0x00004000;  ///< QMessageBox::Yes
inline constexpr std::int64_t kNo = 0x00010000;   ///< QMessageBox::No
inline constexpr Enum kYesOrNo{kYes | kNo};
inline constexpr Enum kNoButton{kNo};

}  // namespace vorn::editor::qt_values
