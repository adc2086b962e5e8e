/*
 * Creates and changes labels on behalf of callers that hold proxies: each function wraps the
 * proxies' objects in the typed classes and calls the matching method there. The two creating
 * functions also pass the new label through expectExactObject.
 */
#include "remote/label_operations.h"

#include "remote/call_host.h"
#include "remote/toolkit_call.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QPixmap.h"
#include "vorn/qt/QWidget.h"

namespace vorn {

Proxy<qt::QLabel> newQLabel(Proxy<qt::QWidget> parent, std::int64_t flags) {
  const QWidget parentWidget(parent.object());
  return expectExactObject<qt::QLabel>("widgets.NewQLabel", QLabel::create(&parentWidget, Enum{flags}));
}

Proxy<qt::QLabel> newQLabel2(std::string_view text, Proxy<qt::QWidget> parent, std::int64_t flags) {
  const QWidget parentWidget(parent.object());
  // create with a text sends widgets.NewQLabel2, so the operation name given here has to stay in
  // step with the overload chosen.
  return expectExactObject<qt::QLabel>("widgets.NewQLabel2", QLabel::create(text, &parentWidget, Enum{flags}));
}

void setText(Proxy<qt::QLabel> label, std::string_view text) {
  QLabel(label.object()).setText(text);
}

void setAlignment(Proxy<qt::QLabel> label, std::int64_t alignment) {
  QLabel(label.object()).setAlignment(Enum{alignment});
}

void setPixmap(Proxy<qt::QLabel> label, Proxy<qt::QPixmap> pixmap) {
  QLabel(label.object()).setPixmap(QPixmap(pixmap.object()));
}

}  // namespace vorn
