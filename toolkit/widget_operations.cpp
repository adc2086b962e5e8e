#include "vorn/widget_operations.h"

#include "transport/call_host.h"
#include "toolkit/toolkit_call.h"

namespace vorn {

Proxy<qt::QWidget> newQWidget(Proxy<qt::QWidget> parent, std::int64_t flags) {
  constexpr std::string_view operation = "widgets.NewQWidget";
  return expectObject<qt::QWidget>(operation, callHost(staticCall(operation, {parent, Enum{flags}})));
}

Proxy<qt::QPushButton> newQPushButton(std::string_view text, Proxy<qt::QWidget> parent) {
  constexpr std::string_view operation = "widgets.NewQPushButton2";
  return expectObject<qt::QPushButton>(operation, callHost(staticCall(operation, {text, parent})));
}

void setWindowTitle(Proxy<qt::QWidget> widget, std::string_view title) {
  callHost(methodCall(widget.object(), "SetWindowTitle", {title}));
}

void setMinimumSize(Proxy<qt::QWidget> widget, std::int64_t width, std::int64_t height) {
  callHost(methodCall(widget.object(), "SetMinimumSize2", {width, height}));
}

void setFixedSize(Proxy<qt::QWidget> widget, std::int64_t width, std::int64_t height) {
  callHost(methodCall(widget.object(), "SetFixedSize2", {width, height}));
}

void setFixedWidth(Proxy<qt::QWidget> widget, std::int64_t width) {
  callHost(methodCall(widget.object(), "SetFixedWidth", {width}));
}

void setFixedHeight(Proxy<qt::QWidget> widget, std::int64_t height) {
  callHost(methodCall(widget.object(), "SetFixedHeight", {height}));
}

void setLayout(Proxy<qt::QWidget> widget, Proxy<qt::QLayout> layout) {
  callHost(methodCall(widget.object(), "SetLayout", {layout}));
}

void setStyleSheet(Proxy<qt::QWidget> widget, std::string_view styleSheet) {
  callHost(methodCall(widget.object(), "SetStyleSheet", {styleSheet}));
}

void show(Proxy<qt::QWidget> widget) { callHost(methodCall(widget.object(), "Show", {})); }

void setMinimumWidth(Proxy<qt::QWidget> widget, std::int64_t width) {
  callHost(methodCall(widget.object(), "SetMinimumWidth", {width}));
}

Size sizeHint(Proxy<qt::QWidget> widget) {
  constexpr std::string_view operation = "SizeHint";
  const auto numbers = expectNumbers(operation, callHost(methodCall(widget.object(), operation, {})), 2);
  return {numbers[0], numbers[1]};
}

}  // namespace vorn
