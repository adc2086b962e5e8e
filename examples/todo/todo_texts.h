// The texts the to-do window shows about its list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "todo_list.h"

namespace vorn::todo {

/// The window title: "To-do (N open)".
std::string windowTitle(Counts counts);

/// The status bar: "N open, M done".
std::string statusText(Counts counts);

/// The confirmation of "Clear done": "Remove N done item(s)?".
std::string clearQuestion(std::size_t done);

/// `text` without leading and trailing white space (ASCII).
std::string_view trimmed(std::string_view text);

}  // namespace vorn::todo
