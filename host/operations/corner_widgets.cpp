#include "host/operations/corner_widgets.h"

#include <QObject>
#include <QTabWidget>
#include <QWidget>

namespace vorn::uihost {

void setFollowedCornerWidget(QTabWidget* tabs, QWidget* widget, Qt::Corner corner) {
  tabs->setCornerWidget(widget, corner);
  if (widget == nullptr) return;
  // QWidget's destructor signals destroyed() while the widget is still one,
  // so the tab widget may still hide it. A tab widget that is being
  // destroyed itself deletes its children after its own part has gone: it
  // is then no QTabWidget any more, and nothing is left to clear.
  QObject* holder = tabs;
  QObject::connect(widget, &QObject::destroyed, tabs, [holder, widget, corner] {
    auto* live = qobject_cast<QTabWidget*>(holder);
    if (live != nullptr && live->cornerWidget(corner) == widget) live->setCornerWidget(nullptr, corner);
  });
}

}  // namespace vorn::uihost
