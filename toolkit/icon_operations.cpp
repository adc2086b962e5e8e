#include "vorn/icon_operations.h"

#include "transport/call_host.h"
#include "toolkit/toolkit_call.h"
#include "vorn/qt/QIcon.h"

namespace vorn {

Proxy<qt::QIcon> newQIcon(std::string_view fileName) {
  return expectExactObject<qt::QIcon>("gui.NewQIcon5", QIcon::create(fileName));
}

Proxy<qt::QPixmap> pixmap(Proxy<qt::QIcon> icon, std::int64_t width, std::int64_t height,
                           QIconEnums::Mode mode, QIconEnums::State state) {
  constexpr std::string_view method = "Pixmap2";
  return expectObject<qt::QPixmap>(
      method, callHost(methodCall(icon.object(), method, {width, height, Enum{static_cast<std::int64_t>(mode)}, Enum{static_cast<std::int64_t>(state)}})));
}

}  // namespace vorn
