#include "click_counter.h"

#include <utility>

#include "vorn/label_operations.h"

namespace vorn {

std::string clickedText(std::int64_t count) { return "Clicked: " + std::to_string(count); }

SignalHandler makeClickHandler(std::shared_ptr<ClickCounter> counter, Proxy<qt::QLabel> label) {
  return [counter = std::move(counter), label](bool /*checked*/) {
    const std::int64_t count = counter->fetch_add(1) + 1;
    setText(label, clickedText(count));
  };
}

}  // namespace vorn
