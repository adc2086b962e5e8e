// The "Custom Message" dialog that "&Open" shows.
#pragma once

#include "vorn/qt/QDialog.h"
#include "vorn/qt/QMainWindow.h"
#include "vorn/qt/QWidget.h"
#include "vorn/std_function.h"

namespace vorn {

/// Builds a new dialog (parent `parent`, title "Custom Message", 300 x 150)
/// with an icon, a message (wrapped to the dialog's width) and a styled
/// "Close" button whose handler sends "Accept" to this dialog, and gives the
/// dialog. Sends its 24 messages in a fixed order; each call builds all-new
/// host objects. When "ContentsMargins" is not answered by its rule, the
/// message keeps Qt's own width (its "SetMinimumWidth" is not sent) and the
/// dialog is built all the same. Throws OperationAbandoned when an answer
/// that should name an object breaks its operation's rule.
QDialog messageBox(const QWidget& parent);

/// The "&Open" handler: messageBox(window), then "Exec" on the new dialog,
/// whose result is ignored. Blocks for as long as the dialog is open.
std::function<void(bool checked)> makeOpenHandler(QMainWindow window);

}  // namespace vorn
