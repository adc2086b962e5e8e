/*
 * Makes box layouts in the host, fills them and reads their margins. Adding goes through
 * sendToHost and can wait in a batch; reading margins needs the answer and calls callHost.
 */
#include "vorn/layout_operations.h"

#include "transport/call_host.h"
#include "toolkit/toolkit_call.h"
#include "vorn/qt/QHBoxLayout.h"
#include "vorn/qt/QVBoxLayout.h"

namespace vorn {

Proxy<qt::QVBoxLayout> newQVBoxLayout() {
  return expectExactObject<qt::QVBoxLayout>("widgets.NewQVBoxLayout", QVBoxLayout::create());
}

Proxy<qt::QHBoxLayout> newQHBoxLayout() {
  return expectExactObject<qt::QHBoxLayout>("widgets.NewQHBoxLayout", QHBoxLayout::create());
}

void addWidget(Proxy<qt::QBoxLayout> layout, Proxy<qt::QWidget> widget, std::int64_t stretch,
               Qt::Alignment alignment) {
  // Enum keeps the alignment distinct from the plain integer stretch beside it.
  sendToHost(methodCall(layout.object(), "AddWidget", {widget, stretch, Enum{static_cast<std::int64_t>(alignment.toInt())}}));
}

void addLayout(Proxy<qt::QBoxLayout> layout, Proxy<qt::QLayout> nested, std::int64_t stretch) {
  sendToHost(methodCall(layout.object(), "AddLayout", {nested, stretch}));
}

Margins contentsMargins(Proxy<qt::QLayout> layout) {
  constexpr std::string_view operation = "ContentsMargins";
  // Anything but exactly four numbers throws here, so the indexes below stay in range.
  const auto n = expectNumbers(operation, callHost(methodCall(layout.object(), operation, {})), 4);
  return {n[0], n[1], n[2], n[3]};
}

}  // namespace vorn
