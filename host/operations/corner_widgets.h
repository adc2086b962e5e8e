// A tab widget keeps its corner widgets as plain pointers, which Qt does not
// clear when such a widget goes: the next layout of the tab widget used the
// deleted one. GUI thread only.
#pragma once

#include <Qt>

class QTabWidget;
class QWidget;

namespace vorn::uihost {

/// QTabWidget::setCornerWidget, after which the tab widget lets go of
/// `widget` when the widget is destroyed.
void setFollowedCornerWidget(QTabWidget* tabs, QWidget* widget, Qt::Corner corner);

}  // namespace vorn::uihost
