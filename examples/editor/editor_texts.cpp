/*
 * Builds the editor's messages that contain numbers or a font name; the arguments go in as given,
 * with no range check.
 */
#include "editor_texts.h"

namespace vorn::editor {

std::string lineMessage(int line, int lineCount) {
  return "Line " + std::to_string(line) + " of " + std::to_string(lineCount);
}

std::string goToLineLabel(int lineCount) {
  return "Go to line (1 to " + std::to_string(lineCount) + "):";
}

std::string fontMessage(std::string_view family, int points) {
  return "Font: " + std::string(family) + ", " + std::to_string(points) + " pt";
}

}  // namespace vorn::editor
