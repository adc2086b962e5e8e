/*
 * Builds the window's texts from item counts, and trims input by returning a view into the
 * caller's text, which must outlive it.
 */
#include "todo_texts.h"

namespace vorn::todo {

std::string windowTitle(Counts counts) { return "To-do (" + std::to_string(counts.open) + " open)"; }

std::string statusText(Counts counts) {
  return std::to_string(counts.open) + " open, " + std::to_string(counts.done) + " done";
}

std::string clearQuestion(std::size_t done) {
  return "Remove " + std::to_string(done) + (done == 1 ? " done item?" : " done items?");
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // For "  buy milk \t", first is 2 and the last kept index 9, so 8 characters remain.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace vorn::todo
