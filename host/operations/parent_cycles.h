// Cycles of parents, which make Qt loop for ever: the tests that both the
// hand-written members and the generated calls make before giving Qt an
// object to hold. GUI thread only.
#pragma once

#include <string_view>

class QLayout;
class QObject;
class QWidget;

namespace vorn::uihost {

/// True when `candidate` is `node` or one of its QObject ancestors: making
/// `candidate` a child of `node` would close a cycle.
bool isSelfOrAncestor(const QObject* candidate, const QObject* node);

/// True when a widget held (at any depth, its menu bar included) by `layout`
/// is `host` or an ancestor of it, so installing the layout on `host` would
/// close a cycle.
bool layoutHoldsAncestorOf(const QLayout* layout, const QWidget* host);

/// Refuses adding `added` to `receiver` when the receiver already sits on a
/// widget that `added` holds, or one of that widget's ancestors.
void refuseLayoutHoldingAncestor(const QLayout* added, const QLayout* receiver, std::string_view what);

}  // namespace vorn::uihost
