/*
 * Turns each click into a new count, the label's text for it and a chance for the panel to widen.
 */
#include "click_counter.h"

#include <utility>

namespace vorn {

std::string clickedText(std::int64_t count) { return "Clicked: " + std::to_string(count); }

std::function<void(bool checked)> makeClickHandler(std::shared_ptr<ClickCounter> counter,
                                                   std::shared_ptr<CountPanel> panel) {
  return [counter = std::move(counter), panel = std::move(panel)](bool /*checked*/) {
    // fetch_add gives the value before the addition: a counter at 0 shows "Clicked: 1".
    const std::int64_t count = counter->fetch_add(1) + 1;
    const std::string shown = clickedText(count);
    panel->label().setText(shown);
    // Must follow setText: fit() gives up when the label does not show `shown`.
    panel->fit(count, shown);
  };
}

}  // namespace vorn
