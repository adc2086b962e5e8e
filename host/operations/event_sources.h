// Event transitions keep their event source as a plain pointer, which Qt
// does not clear when the source goes. GUI thread only.
#pragma once

class QEventTransition;

namespace vorn::uihost {

/// Makes `transition` let go of its current event source when that source
/// is destroyed, so that neither the program nor the state machine reads it
/// afterwards. Call after every change of the source.
void followEventSource(QEventTransition* transition);

}  // namespace vorn::uihost
