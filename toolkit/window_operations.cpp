/*
 * Builds a main window and its menus through the vorn/qt wrappers, passing each object they return
 * to expectExactObject for the proxy type promised here. The proxies chain: menuBar's result goes
 * to addMenu, whose result goes to addAction.
 */
#include "vorn/window_operations.h"

#include "transport/call_host.h"
#include "toolkit/toolkit_call.h"
#include "vorn/qt/QMainWindow.h"
#include "vorn/qt/QMenu.h"
#include "vorn/qt/QMenuBar.h"
#include "vorn/qt/QAction.h"
#include "vorn/qt/QWidget.h"

namespace vorn {

Proxy<qt::QMainWindow> newQMainWindow(Proxy<qt::QWidget> parent, Qt::WindowFlags flags) {
  const QWidget parentWidget(parent.object());
  return expectExactObject<qt::QMainWindow>("widgets.NewQMainWindow", QMainWindow::create(&parentWidget, flags));
}

void setCentralWidget(Proxy<qt::QMainWindow> window, Proxy<qt::QWidget> widget) {
  // No answer is read, so in a vorn::Batch this may wait among the gathered calls.
  sendToHost(methodCall(window.object(), "SetCentralWidget", {widget}));
}

Proxy<qt::QMenuBar> menuBar(Proxy<qt::QMainWindow> window) {
  return expectExactObject<qt::QMenuBar>("MenuBar", QMainWindow(window.object()).menuBar());
}

Proxy<qt::QMenu> addMenu(Proxy<qt::QMenuBar> bar, std::string_view title) {
  return expectExactObject<qt::QMenu>("AddMenu2", QMenuBar(bar.object()).addMenu(title));
}

Proxy<qt::QAction> addAction(Proxy<qt::QMenu> menu, std::string_view text) {
  return expectExactObject<qt::QAction>("AddAction", QMenu(menu.object()).addAction(text));
}

}  // namespace vorn
