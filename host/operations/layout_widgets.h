// A layout holds its widgets through items with plain pointers. Qt drops
// the item when the widget goes only for a layout on the widget's parent;
// a layout on no widget, or on another one, would keep it dangling. GUI
// thread only.
#pragma once

class QLayout;
class QWidget;

namespace vorn::uihost {

/// Makes `layout` drop its item of `widget`, or its menu bar when that is
/// `widget`, when the widget is destroyed.
/// Harmless for a widget the layout does not hold.
void followLayoutWidget(QLayout* layout, QWidget* widget);

}  // namespace vorn::uihost
