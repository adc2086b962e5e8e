// The "Click Me!" button's handler and the count it shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "vorn/proxy_classes.h"
#include "vorn/signal_operations.h"

namespace vorn {

/// Clicks counted so far. Handlers of overlapping clicks share it; each click
/// takes its new value in one atomic step, so none is lost and no two show the
/// same value.
using ClickCounter = std::atomic<std::int64_t>;

/// "Clicked: " followed by `count` in decimal, no padding.
std::string clickedText(std::int64_t count);

/// The click handler: adds 1 to `counter` and sends "SetText" with
/// clickedText of the new value to `label`. Keeps `counter` alive; any thread,
/// several at once.
SignalHandler makeClickHandler(std::shared_ptr<ClickCounter> counter, Proxy<qt::QLabel> label);

}  // namespace vorn
