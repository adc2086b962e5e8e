#include "message_box.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "vorn/vorn.h"

namespace vorn {
namespace {

constexpr int kNoStretch = 0;
constexpr int kDialogWidth = 300;
constexpr int kDialogHeight = 150;
constexpr int kIconSize = 64;

constexpr std::string_view kIconPath = ":/path/to/your/icon.png";
constexpr std::string_view kMessage = "This is a custom, modern message box.";
constexpr std::string_view kMessageStyle = "font-size: 16px; color: black;";
constexpr std::string_view kCloseButtonStyle =
    "background-color: #3498db; color: white; padding: 4px 8px; border-radius: 4px;";

// Gives `messageLabel` the width of `dialogLayout`'s inside. When the host
// does not answer the margins by their rule (the reason is printed), the label
// keeps Qt's own width: the message may take a line more, but the dialog
// still opens.
void fitToDialogWidth(const QLabel& messageLabel, const QVBoxLayout& dialogLayout) {
  QMargins margins;
  try {
    margins = dialogLayout.contentsMargins();
  } catch (const OperationAbandoned&) {
    return;
  }
  // In 64 bits, then saturated to Qt's int: margins that no style gives
  // must not overflow.
  const std::int64_t inside = std::int64_t{kDialogWidth} - margins.left() - margins.right();
  messageLabel.setMinimumWidth(static_cast<int>(
      std::clamp<std::int64_t>(inside, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

}  // namespace

QDialog messageBox(const QWidget& parent) {
  auto dialog = QDialog::create(&parent);
  dialog.setWindowTitle("Custom Message");
  dialog.setFixedSize(kDialogWidth, kDialogHeight);
  auto dialogLayout = QVBoxLayout::create();

  auto iconLabel = QLabel::create();
  // The icon and its pixmap stay in the host for the dialog's life: the
  // dialog's messages are those of the original program, which frees neither.
  const auto icon = QIcon::create(kIconPath);
  icon.keepInHost();
  const auto iconPixmap = icon.pixmap(kIconSize, kIconSize, QIcon::Normal, QIcon::Off);
  iconPixmap.keepInHost();
  iconLabel.setPixmap(iconPixmap);
  iconLabel.setAlignment(Qt::AlignCenter);
  dialogLayout.addWidget(&iconLabel, kNoStretch, Qt::AlignCenter);

  auto messageLabel = QLabel::create(kMessage);
  messageLabel.setAlignment(Qt::AlignCenter);
  messageLabel.setStyleSheet(kMessageStyle);
  // At 16 px the message is wider than the dialog: it takes two lines.
  messageLabel.setWordWrap(true);
  dialogLayout.addWidget(&messageLabel, kNoStretch, Qt::AlignCenter);

  auto buttonRow = QHBoxLayout::create();
  auto closeButton = QPushButton::create("Close");
  closeButton.setStyleSheet(kCloseButtonStyle);
  closeButton.connectClicked([dialog](bool /*checked*/) { dialog.accept(); });
  buttonRow.addWidget(&closeButton, kNoStretch, Qt::AlignCenter);
  dialogLayout.addLayout(&buttonRow, kNoStretch);
  dialog.setLayout(&dialogLayout);
  // Wrapped and centred, the label asks for a narrow width of Qt's choosing
  // (under half its one-line width here), while its layout gives it the
  // height the text needs at the layout's whole width: two lines, for the
  // three it breaks into at the narrow one. As wide as the layout, it needs
  // the two. The margins are the style's, known once the layout is the
  // dialog's.
  fitToDialogWidth(messageLabel, dialogLayout);
  return dialog;
}

std::function<void(bool checked)> makeOpenHandler(QMainWindow window) {
  return [window](bool /*checked*/) { (void)messageBox(window).exec(); };
}

}  // namespace vorn
