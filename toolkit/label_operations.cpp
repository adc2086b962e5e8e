/*
 * Makes labels in the host and reads or changes them there. Creation and several setters go
 * through the QLabel wrapper, while setWordWrap and text build their method messages here.
 */
#include "vorn/label_operations.h"

#include "transport/call_host.h"
#include "toolkit/toolkit_call.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QPixmap.h"
#include "vorn/qt/QWidget.h"

namespace vorn {

Proxy<qt::QLabel> newQLabel(Proxy<qt::QWidget> parent, Qt::WindowFlags flags) {
  const QWidget parentWidget(parent.object());
  return expectExactObject<qt::QLabel>("widgets.NewQLabel", QLabel::create(&parentWidget, flags));
}

Proxy<qt::QLabel> newQLabel(std::string_view text, Proxy<qt::QWidget> parent, Qt::WindowFlags flags) {
  const QWidget parentWidget(parent.object());
  return expectExactObject<qt::QLabel>("widgets.NewQLabel2", QLabel::create(text, &parentWidget, flags));
}

void setText(Proxy<qt::QLabel> label, std::string_view text) {
  QLabel(label.object()).setText(text);
}

void setAlignment(Proxy<qt::QLabel> label, Qt::Alignment alignment) {
  QLabel(label.object()).setAlignment(alignment);
}

void setPixmap(Proxy<qt::QLabel> label, Proxy<qt::QPixmap> pixmap) {
  QLabel(label.object()).setPixmap(QPixmap(pixmap.object()));
}

void setWordWrap(Proxy<qt::QLabel> label, bool on) {
  // Nobody reads this answer, so a gathering batch may hold the message back.
  sendToHost(methodCall(label.object(), "SetWordWrap", {on}));
}

std::string text(Proxy<qt::QLabel> label) {
  constexpr std::string_view operation = "Text";
  // The answer is needed now, so messages still gathered on this thread, such as an earlier
  // setWordWrap, are sent ahead of this one.
  return expectText(operation, callHost(methodCall(label.object(), operation, {})));
}

}  // namespace vorn
