// The "Click Me!" button's handler and the count it shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "count_panel.h"
#include "vorn/std_function.h"

namespace vorn {

/// Clicks counted so far. Handlers of overlapping clicks share it; each click
/// takes its new value in one atomic step, so none is lost and no two show the
/// same value.
using ClickCounter = std::atomic<std::int64_t>;

/// "Clicked: " followed by `count` in decimal, no padding.
std::string clickedText(std::int64_t count);

/// The click handler: adds 1 to `counter`, sends "SetText" with clickedText
/// of the new value to the panel's label, then lets `panel` fit that count.
/// Keeps `counter` and `panel` alive; any thread, several at once.
std::function<void(bool checked)> makeClickHandler(std::shared_ptr<ClickCounter> counter,
                                                   std::shared_ptr<CountPanel> panel);

}  // namespace vorn
