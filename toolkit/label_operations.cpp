#include "vorn/label_operations.h"

#include "transport/call_host.h"
#include "toolkit/toolkit_call.h"

namespace vorn {

Proxy<qt::QLabel> newQLabel(Proxy<qt::QWidget> parent, std::int64_t flags) {
  constexpr std::string_view operation = "widgets.NewQLabel";
  return expectObject<qt::QLabel>(operation, callHost(staticCall(operation, {parent, Enum{flags}})));
}

Proxy<qt::QLabel> newQLabel(std::string_view text, Proxy<qt::QWidget> parent, std::int64_t flags) {
  constexpr std::string_view operation = "widgets.NewQLabel2";
  return expectObject<qt::QLabel>(operation, callHost(staticCall(operation, {text, parent, Enum{flags}})));
}

void setText(Proxy<qt::QLabel> label, std::string_view text) {
  callHost(methodCall(label.object(), "SetText", {text}));
}

void setAlignment(Proxy<qt::QLabel> label, std::int64_t alignment) {
  callHost(methodCall(label.object(), "SetAlignment", {Enum{alignment}}));
}

void setPixmap(Proxy<qt::QLabel> label, Proxy<qt::QPixmap> pixmap) {
  callHost(methodCall(label.object(), "SetPixmap", {pixmap}));
}

void setWordWrap(Proxy<qt::QLabel> label, bool on) {
  callHost(methodCall(label.object(), "SetWordWrap", {on}));
}

std::string text(Proxy<qt::QLabel> label) {
  constexpr std::string_view operation = "Text";
  return expectText(operation, callHost(methodCall(label.object(), operation, {})));
}

}  // namespace vorn
