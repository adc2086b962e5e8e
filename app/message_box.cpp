#include "message_box.h"

#include "vorn/qt/QIcon.h"
#include "vorn/vorn.h"

namespace vorn {
namespace {

constexpr std::int64_t kNoStretch = 0;
constexpr std::int64_t kDialogWidth = 300;
constexpr std::int64_t kDialogHeight = 150;

constexpr std::string_view kIconPath = ":/path/to/your/icon.png";
constexpr std::string_view kMessage = "This is a custom, modern message box.";
constexpr std::string_view kMessageStyle = "font-size: 16px; color: black;";
constexpr std::string_view kCloseButtonStyle =
    "background-color: #3498db; color: white; padding: 4px 8px; border-radius: 4px;";

SignalHandler makeCloseHandler(Proxy<qt::QDialog> dialog) {
  return [dialog](bool /*checked*/) { accept(dialog); };
}

// Gives `messageLabel` the width of `dialogLayout`'s inside. When the host
// does not answer the margins by their rule (the reason is printed), the label
// keeps Qt's own width: the message may take a line more, but the dialog
// still opens.
void fitToDialogWidth(const Proxy<qt::QLabel>& messageLabel, const Proxy<qt::QVBoxLayout>& dialogLayout) {
  std::int64_t margins = 0;
  try {
    margins = horizontal(contentsMargins(dialogLayout));
  } catch (const OperationAbandoned&) {
    return;
  }
  setMinimumWidth(messageLabel, kDialogWidth - margins);
}

}  // namespace

Proxy<qt::QDialog> messageBox(Proxy<qt::QWidget> parent) {
  auto dialog = newQDialog(parent, Qt::Widget);
  setWindowTitle(dialog, "Custom Message");
  setFixedSize(dialog, kDialogWidth, kDialogHeight);
  auto dialogLayout = newQVBoxLayout();

  auto iconLabel = newQLabel({}, Qt::Widget);
  auto icon = newQIcon(kIconPath);
  auto iconPixmap = pixmap(icon, 64, 64, QIcon::Normal, QIcon::Off);
  setPixmap(iconLabel, iconPixmap);
  setAlignment(iconLabel, Qt::AlignCenter);
  addWidget(dialogLayout, iconLabel, kNoStretch, Qt::AlignCenter);

  auto messageLabel = newQLabel(kMessage, {}, Qt::Widget);
  setAlignment(messageLabel, Qt::AlignCenter);
  setStyleSheet(messageLabel, kMessageStyle);
  // At 16 px the message is wider than the dialog: it takes two lines.
  setWordWrap(messageLabel, true);
  addWidget(dialogLayout, messageLabel, kNoStretch, Qt::AlignCenter);

  auto buttonRow = newQHBoxLayout();
  auto closeButton = newQPushButton("Close", {});
  setStyleSheet(closeButton, kCloseButtonStyle);
  connectClicked(closeButton, makeCloseHandler(dialog));
  addWidget(buttonRow, closeButton, kNoStretch, Qt::AlignCenter);
  addLayout(dialogLayout, buttonRow, kNoStretch);
  setLayout(dialog, dialogLayout);
  // Wrapped and centred, the label asks for a narrow width of Qt's choosing
  // (under half its one-line width here), while its layout gives it the
  // height the text needs at the layout's whole width: two lines, for the
  // three it breaks into at the narrow one. As wide as the layout, it needs
  // the two. The margins are the style's, known once the layout is the
  // dialog's.
  fitToDialogWidth(messageLabel, dialogLayout);
  return dialog;
}

SignalHandler makeOpenHandler(Proxy<qt::QMainWindow> window) {
  return [window](bool /*checked*/) {
    auto dialog = messageBox(window);
    (void)exec(dialog);
  };
}

}  // namespace vorn
