// The program's main window.
#pragma once

namespace vorn {

/// Builds and shows the main window: title "Vorn Qt Example", a "&File" menu
/// whose "&Open" shows the custom message dialog, and a centred panel with a
/// "Click Me!" button above a "Clicked: N" label. Sends its 27 messages in a
/// fixed order, then fits the panel to "Clicked: 0" (CountPanel::fit). Throws
/// OperationAbandoned when an answer breaks its operation's rule before the
/// window is shown. Main thread, after startApplication.
void buildMainWindow();

}  // namespace vorn
