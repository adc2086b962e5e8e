#include "message_box.h"

#include "vorn/qt_enums.h"
#include "vorn/vorn.h"

namespace vorn {
namespace {

using namespace qt_enums;

constexpr std::int64_t kNoStretch = 0;

constexpr std::string_view kIconPath = ":/path/to/your/icon.png";
constexpr std::string_view kMessage = "This is a custom, modern message box.";
constexpr std::string_view kMessageStyle = "font-size: 16px; color: black;";
constexpr std::string_view kCloseButtonStyle =
    "background-color: #3498db; color: white; padding: 4px 8px; border-radius: 4px;";

SignalHandler makeCloseHandler(Proxy<qt::QDialog> dialog) {
  return [dialog](bool /*checked*/) { accept(dialog); };
}

}  // namespace

Proxy<qt::QDialog> messageBox(Proxy<qt::QWidget> parent) {
  auto dialog = newQDialog(parent, kWindowFlagsNone);
  setWindowTitle(dialog, "Custom Message");
  setFixedSize(dialog, 300, 150);
  auto dialogLayout = newQVBoxLayout();

  auto iconLabel = newQLabel({}, kWindowFlagsNone);
  auto icon = newQIcon(kIconPath);
  auto iconPixmap = pixmap(icon, 64, 64, kIconModeNormal, kIconStateOff);
  setPixmap(iconLabel, iconPixmap);
  setAlignment(iconLabel, kAlignCenter);
  addWidget(dialogLayout, iconLabel, kNoStretch, kAlignCenter);

  auto messageLabel = newQLabel(kMessage, {}, kWindowFlagsNone);
  setAlignment(messageLabel, kAlignCenter);
  setStyleSheet(messageLabel, kMessageStyle);
  addWidget(dialogLayout, messageLabel, kNoStretch, kAlignCenter);

  auto buttonRow = newQHBoxLayout();
  auto closeButton = newQPushButton("Close", {});
  setStyleSheet(closeButton, kCloseButtonStyle);
  connectClicked(closeButton, makeCloseHandler(dialog));
  addWidget(buttonRow, closeButton, kNoStretch, kAlignCenter);
  addLayout(dialogLayout, buttonRow, kNoStretch);
  setLayout(dialog, dialogLayout);
  return dialog;
}

SignalHandler makeOpenHandler(Proxy<qt::QMainWindow> window) {
  return [window](bool /*checked*/) {
    auto dialog = messageBox(window);
    (void)exec(dialog);
  };
}

}  // namespace vorn
