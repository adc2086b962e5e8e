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
    // The menu bar is no item of the layout: Qt clears it only for a layout
    // on the widget's parent as well.
    if (layout->menuBar() == widget) layout->setMenuBar(nullptr);
    layout->removeWidget(widget);
  });
}

}  // namespace vorn::uihost
