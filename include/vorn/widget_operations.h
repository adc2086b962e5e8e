// Toolkit operations on plain widgets: the QWidget and QPushButton
// constructors and the methods that QWidget declares. Any thread; each sends
// one message and waits for its answer (nested callbacks are served meanwhile).
// Operations with an object answer throw OperationAbandoned (toolkit_call.h)
// after printing why, when the answer breaks their rule.
#pragma once

#include <cstdint>
#include <string_view>

#include "vorn/proxy_classes.h"
#include "vorn/qt/Qt.h"

namespace vorn {

/// A size in pixels, as the host answers a QSize: [width, height].
struct Size {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

/// "widgets.NewQWidget" (parent or null, window flags).
Proxy<qt::QWidget> newQWidget(Proxy<qt::QWidget> parent, Qt::WindowFlags flags);
/// "widgets.NewQPushButton2" (text, parent or null); no flags element.
Proxy<qt::QPushButton> newQPushButton(std::string_view text, Proxy<qt::QWidget> parent);

// The methods below have the answer rule none: whatever comes back, a failed
// exchange included, they return normally.

/// "SetWindowTitle" (title).
void setWindowTitle(Proxy<qt::QWidget> widget, std::string_view title);
/// "SetMinimumSize2" (width, height).
void setMinimumSize(Proxy<qt::QWidget> widget, std::int64_t width, std::int64_t height);
/// "SetFixedSize2" (width, height).
void setFixedSize(Proxy<qt::QWidget> widget, std::int64_t width, std::int64_t height);
/// "SetFixedWidth" (width).
void setFixedWidth(Proxy<qt::QWidget> widget, std::int64_t width);
/// "SetFixedHeight" (height).
void setFixedHeight(Proxy<qt::QWidget> widget, std::int64_t height);
/// "SetLayout" (layout).
void setLayout(Proxy<qt::QWidget> widget, Proxy<qt::QLayout> layout);
/// "SetStyleSheet" (style sheet).
void setStyleSheet(Proxy<qt::QWidget> widget, std::string_view styleSheet);
/// "Show".
void show(Proxy<qt::QWidget> widget);
/// "SetMinimumWidth" (width).
void setMinimumWidth(Proxy<qt::QWidget> widget, std::int64_t width);

/// "SizeHint": the size the widget asks its layout for, as of the calls
/// answered so far. Answer rule: an array of two numbers; otherwise throws
/// OperationAbandoned.
Size sizeHint(Proxy<qt::QWidget> widget);

}  // namespace vorn
