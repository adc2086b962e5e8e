/*
 * Widget operations as free functions over proxies, written in two ways. Some wrap the proxy in
 * its vorn/qt class and forward to that; the others build the message with methodCall and hand it
 * to sendToHost, which may gather it inside a vorn::Batch. sizeHint reads its answer, so it uses
 * callHost, which sends gathered calls first.
 */
#include "vorn/widget_operations.h"

#include "transport/call_host.h"
#include "toolkit/toolkit_call.h"
#include "vorn/qt/QPushButton.h"
#include "vorn/qt/QWidget.h"

namespace vorn {

Proxy<qt::QWidget> newQWidget(Proxy<qt::QWidget> parent, Qt::WindowFlags flags) {
  // The wrapper is made even for a null parent, so create gets a non-null pointer either way.
  const QWidget parentWidget(parent.object());
  return expectExactObject<qt::QWidget>("widgets.NewQWidget", QWidget::create(&parentWidget, flags));
}

Proxy<qt::QPushButton> newQPushButton(std::string_view text, Proxy<qt::QWidget> parent) {
  const QWidget parentWidget(parent.object());
  return expectExactObject<qt::QPushButton>("widgets.NewQPushButton2", QPushButton::create(text, &parentWidget));
}

void setWindowTitle(Proxy<qt::QWidget> widget, std::string_view title) {
  QWidget(widget.object()).setWindowTitle(title);
}

void setMinimumSize(Proxy<qt::QWidget> widget, std::int64_t width, std::int64_t height) {
  // A null widget throws OperationAbandoned in methodCall, before anything is sent or gathered.
  sendToHost(methodCall(widget.object(), "SetMinimumSize2", {width, height}));
}

void setFixedSize(Proxy<qt::QWidget> widget, std::int64_t width, std::int64_t height) {
  sendToHost(methodCall(widget.object(), "SetFixedSize2", {width, height}));
}

void setFixedWidth(Proxy<qt::QWidget> widget, std::int64_t width) {
  sendToHost(methodCall(widget.object(), "SetFixedWidth", {width}));
}

void setFixedHeight(Proxy<qt::QWidget> widget, std::int64_t height) {
  sendToHost(methodCall(widget.object(), "SetFixedHeight", {height}));
}

void setLayout(Proxy<qt::QWidget> widget, Proxy<qt::QLayout> layout) {
  sendToHost(methodCall(widget.object(), "SetLayout", {layout}));
}

void setStyleSheet(Proxy<qt::QWidget> widget, std::string_view styleSheet) {
  QWidget(widget.object()).setStyleSheet(styleSheet);
}

void show(Proxy<qt::QWidget> widget) { QWidget(widget.object()).show(); }

void setMinimumWidth(Proxy<qt::QWidget> widget, std::int64_t width) {
  sendToHost(methodCall(widget.object(), "SetMinimumWidth", {width}));
}

Size sizeHint(Proxy<qt::QWidget> widget) {
  constexpr std::string_view operation = "SizeHint";
  // Exactly two numbers or an abandoned operation, so both indexes below exist; 120.7 arrives as
  // 120.
  const auto numbers = expectNumbers(operation, callHost(methodCall(widget.object(), operation, {})), 2);
  return {numbers[0], numbers[1]};
}

}  // namespace vorn
