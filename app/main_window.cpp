/*
 * Builds the window's widgets and layouts through calls to the GUI host and connects both handlers
 * before the window is shown. The label, the click counter and the last fit all start from the
 * count 0. The click handler and this function share one CountPanel, which knows the panel's width
 * from then on.
 */
#include "main_window.h"

#include <memory>
#include <string>

#include "click_counter.h"
#include "message_box.h"
#include "vorn/vorn.h"

namespace vorn {
namespace {

constexpr int kNoStretch = 0;
// Goes both to setFixedWidth and to CountPanel, which must start from the width the panel really
// has: it widens only for a text that needs more.
constexpr int kPanelWidth = 100;

}  // namespace

void buildMainWindow() {
  auto window = QMainWindow::create();
  window.setWindowTitle("Vorn Qt Example");
  window.setMinimumSize(400, 200);
  auto central = QWidget::create();
  window.setCentralWidget(&central);
  auto centralLayout = QVBoxLayout::create();

  auto openAction = window.menuBar().addMenu("&File").addAction("&Open");
  openAction.connectTriggered(makeOpenHandler(window));

  auto panel = QWidget::create();
  panel.setFixedHeight(200);
  panel.setFixedWidth(kPanelWidth);
  auto panelLayout = QVBoxLayout::create();
  panel.setLayout(&panelLayout);

  auto content = QWidget::create();
  auto contentLayout = QVBoxLayout::create();
  const std::string firstText = clickedText(0);
  auto countLabel = QLabel::create(firstText);
  auto button = QPushButton::create("Click Me!");
  auto countPanel = std::make_shared<CountPanel>(panel, panelLayout, contentLayout, countLabel, kPanelWidth);
  // Starts at the count firstText shows, so the first click gives 1. The handler's share keeps
  // countPanel alive after this function returns.
  button.connectClicked(makeClickHandler(std::make_shared<ClickCounter>(0), countPanel));

  contentLayout.addWidget(&button, kNoStretch, Qt::AlignCenter);
  contentLayout.addWidget(&countLabel, kNoStretch, Qt::AlignCenter);
  content.setLayout(&contentLayout);
  panelLayout.addWidget(&content, kNoStretch, Qt::AlignCenter);
  centralLayout.addWidget(&panel, kNoStretch, Qt::AlignCenter);
  central.setLayout(&centralLayout);
  window.show();
  // Fonts differ: even the first count may need more than the panel's width.
  countPanel->fit(0, firstText);
}

}  // namespace vorn
