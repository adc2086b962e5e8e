// Toolkit operations of labels. Any thread; each sends one message and waits
// for its answer. The constructors throw OperationAbandoned (toolkit_call.h)
// after printing why, when the answer breaks their rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vorn/proxy_classes.h"
#include "vorn/qt/Qt.h"

namespace vorn {

/// "widgets.NewQLabel" (parent or null, window flags).
Proxy<qt::QLabel> newQLabel(Proxy<qt::QWidget> parent, Qt::WindowFlags flags);
/// "widgets.NewQLabel2" (text, parent or null, window flags).
Proxy<qt::QLabel> newQLabel(std::string_view text, Proxy<qt::QWidget> parent, Qt::WindowFlags flags);

// Answer rule none: these return normally whatever comes back.

/// "SetText" (text).
void setText(Proxy<qt::QLabel> label, std::string_view text);
/// "SetAlignment" (alignment flags, e.g. 132 for centred).
void setAlignment(Proxy<qt::QLabel> label, Qt::Alignment alignment);
/// "SetPixmap" (pixmap).
void setPixmap(Proxy<qt::QLabel> label, Proxy<qt::QPixmap> pixmap);
/// "SetWordWrap" (true or false): whether the text breaks at word boundaries
/// to fit the label's width.
void setWordWrap(Proxy<qt::QLabel> label, bool on);

/// "Text": the text the label shows now. Answer rule: a text; otherwise
/// throws OperationAbandoned.
std::string text(Proxy<qt::QLabel> label);

}  // namespace vorn
