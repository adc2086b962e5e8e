// Toolkit operations of dialogs. Any thread; each sends one message and waits
// for its answer. newQDialog and exec throw OperationAbandoned
// (toolkit_call.h) after printing why, when the answer breaks their rule.
#pragma once

#include <cstdint>

#include "vorn/proxy_classes.h"
#include "vorn/qt/Qt.h"

namespace vorn {

/// "widgets.NewQDialog" (parent or null, window flags).
Proxy<qt::QDialog> newQDialog(Proxy<qt::QWidget> parent, Qt::WindowFlags flags);
/// "Exec": runs the dialog modally in the host and gives its result code, the
/// answer's number truncated toward zero. Blocks for as long as the dialog is
/// open; callbacks the host nests in the answer run on this thread meanwhile.
std::int64_t exec(Proxy<qt::QDialog> dialog);
/// "Accept": ends the dialog's modal run; answer rule none.
void accept(Proxy<qt::QDialog> dialog);

}  // namespace vorn
