#include "main_window.h"

#include <memory>
#include <string>

#include "click_counter.h"
#include "message_box.h"
#include "vorn/qt_enums.h"
#include "vorn/vorn.h"

namespace vorn {
namespace {

using namespace qt_enums;

constexpr std::int64_t kNoStretch = 0;
constexpr std::int64_t kPanelWidth = 100;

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
  setFixedWidth(panel, kPanelWidth);
  auto panelLayout = newQVBoxLayout();
  setLayout(panel, panelLayout);

  auto content = newQWidget({}, kWindowFlagsNone);
  auto contentLayout = newQVBoxLayout();
  const std::string firstText = clickedText(0);
  auto countLabel = newQLabel(firstText, {}, kWindowFlagsNone);
  auto button = newQPushButton("Click Me!", {});
  auto countPanel = std::make_shared<CountPanel>(panel, panelLayout, contentLayout, countLabel, kPanelWidth);
  connectClicked(button, makeClickHandler(std::make_shared<ClickCounter>(0), countPanel));

  addWidget(contentLayout, button, kNoStretch, kAlignCenter);
  addWidget(contentLayout, countLabel, kNoStretch, kAlignCenter);
  setLayout(content, contentLayout);
  addWidget(panelLayout, content, kNoStretch, kAlignCenter);
  addWidget(centralLayout, panel, kNoStretch, kAlignCenter);
  setLayout(central, centralLayout);
  show(window);
  // Fonts differ: even the first count may need more than the panel's width.
  countPanel->fit(0, firstText);
}

}  // namespace vorn
