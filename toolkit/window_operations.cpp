#include "vorn/window_operations.h"

#include "transport/call_host.h"
#include "toolkit/toolkit_call.h"

namespace vorn {

Proxy<qt::QMainWindow> newQMainWindow(Proxy<qt::QWidget> parent, std::int64_t flags) {
  constexpr std::string_view operation = "widgets.NewQMainWindow";
  return expectObject<qt::QMainWindow>(operation, callHost(staticCall(operation, {parent, Enum{flags}})));
}

void setCentralWidget(Proxy<qt::QMainWindow> window, Proxy<qt::QWidget> widget) {
  callHost(methodCall(window.object(), "SetCentralWidget", {widget}));
}

Proxy<qt::QMenuBar> menuBar(Proxy<qt::QMainWindow> window) {
  constexpr std::string_view method = "MenuBar";
  return expectObject<qt::QMenuBar>(method, callHost(methodCall(window.object(), method, {})));
}

Proxy<qt::QMenu> addMenu(Proxy<qt::QMenuBar> bar, std::string_view title) {
  constexpr std::string_view method = "AddMenu2";
  return expectObject<qt::QMenu>(method, callHost(methodCall(bar.object(), method, {title})));
}

Proxy<qt::QAction> addAction(Proxy<qt::QMenu> menu, std::string_view text) {
  constexpr std::string_view method = "AddAction";
  return expectObject<qt::QAction>(method, callHost(methodCall(menu.object(), method, {text})));
}

}  // namespace vorn
