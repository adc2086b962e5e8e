// Toolkit operations of box layouts. Any thread; each sends one message and
// waits for its answer. The constructors throw OperationAbandoned
// (toolkit_call.h) after printing why, when the answer breaks their rule.
#pragma once

#include <cstdint>

#include "vorn/proxy_classes.h"
#include "vorn/qt/Qt.h"

namespace vorn {

/// The space a layout keeps free on each side of what it holds, in pixels.
struct Margins {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = 0;
  std::int64_t bottom = 0;
};

/// The width the margins take: left and right together.
inline std::int64_t horizontal(const Margins& margins) { return margins.left + margins.right; }

/// "widgets.NewQVBoxLayout", no arguments.
Proxy<qt::QVBoxLayout> newQVBoxLayout();
/// "widgets.NewQHBoxLayout", no arguments.
Proxy<qt::QHBoxLayout> newQHBoxLayout();

// Answer rule none: these return normally whatever comes back.

/// "AddWidget" (widget, stretch, alignment flags).
void addWidget(Proxy<qt::QBoxLayout> layout, Proxy<qt::QWidget> widget, std::int64_t stretch,
               Qt::Alignment alignment);
/// "AddLayout" (layout, stretch); no alignment element.
void addLayout(Proxy<qt::QBoxLayout> layout, Proxy<qt::QLayout> nested, std::int64_t stretch);

/// "ContentsMargins": the layout's margins, which come from the style once
/// the layout is a widget's own (all 0 before). Answer rule: an array of four
/// numbers, [left, top, right, bottom]; otherwise throws OperationAbandoned.
Margins contentsMargins(Proxy<qt::QLayout> layout);

}  // namespace vorn
