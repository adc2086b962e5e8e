#include "main_window.h"

#include <memory>

#include "click_counter.h"
#include "message_box.h"
#include "vorn/qt_enums.h"
#include "vorn/vorn.h"

namespace vorn {
namespace {

using namespace qt_enums;

constexpr std::int64_t kNoStretch = 0;

}  // namespace

void buildMainWindow() {
  auto window = newQMainWindow({}, kWindowFlagsNone);
  setWindowTitle(window, "Vorn Qt Example");
  setMinimumSize(window, 400, 200);
  auto central = newQWidget({}, kWindowFlagsNone);
  setCentralWidget(window, central);
  auto centralLayout = newQVBoxLayout();

  auto bar = menuBar(window);
  auto fileMenu = addMenu(bar, "&File");
  auto openAction = addAction(fileMenu, "&Open");
  connectTriggered(openAction, makeOpenHandler(window));

  auto panel = newQWidget({}, kWindowFlagsNone);
  setFixedHeight(panel, 200);
  setFixedWidth(panel, 100);
  auto panelLayout = newQVBoxLayout();
  setLayout(panel, panelLayout);

  auto content = newQWidget({}, kWindowFlagsNone);
  auto contentLayout = newQVBoxLayout();
  auto countLabel = newQLabel("Clicked: 0", {}, kWindowFlagsNone);
  auto button = newQPushButton("Click Me!", {});
  connectClicked(button, makeClickHandler(std::make_shared<ClickCounter>(0), countLabel));

  addWidget(contentLayout, button, kNoStretch, kAlignCenter);
  addWidget(contentLayout, countLabel, kNoStretch, kAlignCenter);
  setLayout(content, contentLayout);
  addWidget(panelLayout, content, kNoStretch, kAlignCenter);
  addWidget(centralLayout, panel, kNoStretch, kAlignCenter);
  setLayout(central, centralLayout);
  show(window);
}

}  // namespace vorn
