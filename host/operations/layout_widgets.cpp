#include "host/operations/layout_widgets.h"

#include <QLayout>
#include <QWidget>

namespace vorn::uihost {

void followLayoutWidget(QLayout* layout, QWidget* widget) {
  if (layout == nullptr || widget == nullptr) return;
  // The layout is the context, so the connection goes with it. The widget
  // is only compared with the layout's items while it is destroyed, never
  // read.
  QObject::connect(widget, &QObject::destroyed, layout, [layout, widget] {
    layout->removeWidget(widget);
    // A layout's menu bar is no item: Qt keeps it as a plain pointer.
    if (layout->menuBar() == widget) layout->setMenuBar(nullptr);
  });
}

}  // namespace vorn::uihost
