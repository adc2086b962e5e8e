// Toolkit operations of box layouts. Any thread; each sends one message and
// waits for its answer. The constructors throw OperationAbandoned
// (toolkit_call.h) after printing why, when the answer breaks their rule.
#pragma once

#include <cstdint>

#include "vorn/proxy_classes.h"

namespace vorn {

/// "widgets.NewQVBoxLayout", no arguments.
Proxy<qt::QVBoxLayout> newQVBoxLayout();
/// "widgets.NewQHBoxLayout", no arguments.
Proxy<qt::QHBoxLayout> newQHBoxLayout();

// Answer rule none: these return normally whatever comes back.

/// "AddWidget" (widget, stretch, alignment flags).
void addWidget(Proxy<qt::QBoxLayout> layout, Proxy<qt::QWidget> widget, std::int64_t stretch,
               std::int64_t alignment);
/// "AddLayout" (layout, stretch); no alignment element.
void addLayout(Proxy<qt::QBoxLayout> layout, Proxy<qt::QLayout> nested, std::int64_t stretch);

}  // namespace vorn
