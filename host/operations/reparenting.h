// Moving a widget to another parent (QWidget::setParent, both overloads):
// the checks the generated call makes before Qt sees it. GUI thread only.
#pragma once

#include <string_view>

class QWidget;

namespace vorn::uihost {

struct GeneratedCall;

/// Refuses moving the call's receiver `widget` under `parent` (null: it
/// becomes a window of its own) when the program may not move it, which is
/// when it may not release it (object_release.h: Qt's own widgets and the
/// parts Qt keeps pointers to, such as a scroll area's viewport), or when
/// `parent` is the widget itself or one of its descendants, which would close
/// a cycle of parents in which Qt loops for ever.
void refuseReparent(const GeneratedCall& call, const QWidget* widget, const QWidget* parent, std::string_view what);

}  // namespace vorn::uihost
