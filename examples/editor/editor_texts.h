// The texts the editor shows: its title, its status messages, its boxes.
#pragma once

#include <string>
#include <string_view>

namespace vorn::editor {

/// The window title; Qt shows "*" in place of "[*]" while the document is
/// modified (QWidget::setWindowModified).
inline constexpr std::string_view kWindowTitle = "Untitled[*] - Vorn Editor";
inline constexpr std::string_view kReady = "Ready";
inline constexpr std::string_view kNewDocument = "New document";
inline constexpr std::string_view kFontUnchanged = "Font unchanged";
inline constexpr std::string_view kDiscardTitle = "Vorn Editor";
inline constexpr std::string_view kDiscardQuestion =
    "The document has been modified. Discard the changes?";
inline constexpr std::string_view kGoToLineTitle = "Go to Line";
inline constexpr std::string_view kAboutTitle = "About Vorn Editor";
inline constexpr std::string_view kAboutText =
    "<b>Vorn Editor</b> edits plain text in a window that the GUI host draws; "
    "the program itself links no Qt.";

/// "Line 3 of 7": where Go to Line put the cursor.
std::string lineMessage(int line, int lineCount);
/// "Go to line (1 to 7):", the input dialog's label.
std::string goToLineLabel(int lineCount);
/// "Font: DejaVu Sans, 12 pt".
std::string fontMessage(std::string_view family, int points);

}  // namespace vorn::editor
