// Every Qt enumeration value the editor sends, in one place. They travel as
// plain numbers, so the program needs no Qt header to name them; each
// constant carries its Qt name.
#pragma once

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

}  // namespace vorn::editor::qt_values
