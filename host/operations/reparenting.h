// Moving a widget or a window to another parent (QWidget::setParent, both
// overloads, and QWindow::setParent): the checks the generated call makes
// before Qt sees it. GUI thread only.
#pragma once

#include <string_view>

class QObject;

namespace vorn::uihost {

struct GeneratedCall;

/// Refuses moving the call's receiver `object` under `parent` (null: it
/// becomes a window of its own) when the program may not move it, which is
/// when it may not release it (object_release.h: Qt's own widgets, the parts
/// Qt keeps pointers to, such as a scroll area's viewport, and the window
/// that a widget owns, which a new parent would delete a second time), or
/// when `parent` is the object itself or one of its descendants, which would
/// close a cycle of parents in which Qt loops for ever.
void refuseReparent(const GeneratedCall& call, const QObject* object, const QObject* parent, std::string_view what);

}  // namespace vorn::uihost
