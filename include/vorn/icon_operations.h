// Toolkit operations of icons. Any thread; each sends one message and waits
// for its answer, and throws OperationAbandoned (toolkit_call.h) after
// printing why, when the answer breaks its rule.
#pragma once

#include <cstdint>
#include <string_view>

#include "vorn/proxy_classes.h"
#include "vorn/qt/QIconEnums.h"

namespace vorn {

/// "gui.NewQIcon5" (file name, passed unchanged).
Proxy<qt::QIcon> newQIcon(std::string_view fileName);
/// "Pixmap2" (width, height, mode, state): the icon rendered as a pixmap.
Proxy<qt::QPixmap> pixmap(Proxy<qt::QIcon> icon, std::int64_t width, std::int64_t height,
                           QIconEnums::Mode mode, QIconEnums::State state);

}  // namespace vorn
