// The members the dispatch serves with the host's own code instead of a
// generated call (tools/qt_api/policy.py, HAND_WRITTEN_MEMBERS): the layout
// and parent operations that the program's window is built with, checked by
// hand, and a dialog's exec, which answers when the dialog finishes. Each
// has the generated functions' form: `c.self` is the receiver as the class
// that declares the member, the arguments are checked here (CallRefused
// naming the argument otherwise). GUI thread only.
#pragma once

#include <nlohmann/json.hpp>

namespace vorn::uihost {

struct GeneratedCall;

/// QWidget::setLayout(layout): refuses a layout that holds the widget itself
/// or one of its ancestors. Answers null.
nlohmann::json setLayoutChecked(GeneratedCall& c);
/// QMainWindow::setCentralWidget(widget): refuses the window or one of its
/// ancestors; a central widget that it replaces is taken out first, so that
/// the program's handle to it stays good. Answers null.
nlohmann::json setCentralWidgetChecked(GeneratedCall& c);
/// QBoxLayout::addWidget(widget, stretch, alignment): refuses the layout's
/// own widget or one of its ancestors; the widget is followed, so that no
/// item of the layout outlives it. Answers null.
nlohmann::json addWidgetChecked(GeneratedCall& c);
/// QBoxLayout::addLayout(layout, stretch): refuses the layout itself, one of
/// its ancestors, or a layout that holds the layout's widget or one of its
/// ancestors. Answers null.
nlohmann::json addLayoutChecked(GeneratedCall& c);
/// QDialog::exec(): shows the dialog application-modal and answers its
/// result code when it finishes (c.later); refused where no call can be
/// answered later.
nlohmann::json execWithoutBlocking(GeneratedCall& c);

}  // namespace vorn::uihost
