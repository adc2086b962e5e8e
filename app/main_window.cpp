#include "main_window.h"

#include <memory>
#include <string>

#include "click_counter.h"
#include "message_box.h"
#include "vorn/vorn.h"

namespace vorn {
namespace {

constexpr std::int64_t kNoStretch = 0;
constexpr std::int64_t kPanelWidth = 100;

}  // namespace

void buildMainWindow() {
  auto window = newQMainWindow({}, Qt::Widget);
  setWindowTitle(window, "Vorn Qt Example");
  setMinimumSize(window, 400, 200);
  auto central = newQWidget({}, Qt::Widget);
  setCentralWidget(window, central);
  auto centralLayout = newQVBoxLayout();

  auto bar = menuBar(window);
  auto fileMenu = addMenu(bar, "&File");
  auto openAction = addAction(fileMenu, "&Open");
  connectTriggered(openAction, makeOpenHandler(window));

  auto panel = newQWidget({}, Qt::Widget);
  setFixedHeight(panel, 200);
  setFixedWidth(panel, kPanelWidth);
  auto panelLayout = newQVBoxLayout();
  setLayout(panel, panelLayout);

  auto content = newQWidget({}, Qt::Widget);
  auto contentLayout = newQVBoxLayout();
  const std::string firstText = clickedText(0);
  auto countLabel = newQLabel(firstText, {}, Qt::Widget);
  auto button = newQPushButton("Click Me!", {});
  auto countPanel = std::make_shared<CountPanel>(panel, panelLayout, contentLayout, countLabel, kPanelWidth);
  connectClicked(button, makeClickHandler(std::make_shared<ClickCounter>(0), countPanel));

  addWidget(contentLayout, button, kNoStretch, Qt::AlignCenter);
  addWidget(contentLayout, countLabel, kNoStretch, Qt::AlignCenter);
  setLayout(content, contentLayout);
  addWidget(panelLayout, content, kNoStretch, Qt::AlignCenter);
  addWidget(centralLayout, panel, kNoStretch, Qt::AlignCenter);
  setLayout(central, centralLayout);
  show(window);
  // Fonts differ: even the first count may need more than the panel's width.
  countPanel->fit(0, firstText);
}

}  // namespace vorn
