// Replacing a scroll area's viewport, which Qt deletes together with what it
// had placed in it, while the scroll area goes on pointing at some of that.
// GUI thread only.
#pragma once

class QAbstractScrollArea;
class QWidget;

namespace vorn::uihost {

/// QAbstractScrollArea::setViewport, except that nothing the scroll area
/// points into goes with the old viewport:
///  - an item view's widgets in the old viewport (its index widgets and
///    editors) move into the new one, shown as they were; Qt deleted them
///    with the old viewport, and the view went on laying out the index
///    widgets it had lost. A widget there that holds the new viewport is
///    left to Qt, which takes the new viewport out of it first. Other scroll
///    areas follow what goes (a scroll area's widget, an MDI area's
///    windows), and lose it as in Qt;
///  - a text edit's (or plain text edit's) document is laid out for the new
///    viewport; Qt left the layout measuring text on the deleted one.
void replaceViewport(QAbstractScrollArea* area, QWidget* viewport);

}  // namespace vorn::uihost
