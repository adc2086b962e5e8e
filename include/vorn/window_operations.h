// Toolkit operations of the main window and its menus. Any thread; each sends
// one message and waits for its answer. Operations with an object answer
// throw OperationAbandoned (toolkit_call.h) after printing why, when the
// answer breaks their rule.
#pragma once

#include <cstdint>
#include <string_view>

#include "vorn/proxy_classes.h"
#include "vorn/qt/Qt.h"

namespace vorn {

/// "widgets.NewQMainWindow" (parent or null, window flags).
Proxy<qt::QMainWindow> newQMainWindow(Proxy<qt::QWidget> parent, Qt::WindowFlags flags);
/// "SetCentralWidget" (widget); answer rule none.
void setCentralWidget(Proxy<qt::QMainWindow> window, Proxy<qt::QWidget> widget);
/// "MenuBar": the window's own menu bar.
Proxy<qt::QMenuBar> menuBar(Proxy<qt::QMainWindow> window);
/// "AddMenu2" (title): the new menu.
Proxy<qt::QMenu> addMenu(Proxy<qt::QMenuBar> bar, std::string_view title);
/// "AddAction" (text): the new action.
Proxy<qt::QAction> addAction(Proxy<qt::QMenu> menu, std::string_view text);

}  // namespace vorn
