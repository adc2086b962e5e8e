#include "vorn/icon_operations.h"

#include "transport/call_host.h"
#include "toolkit/toolkit_call.h"
#include "vorn/qt/QIcon.h"

namespace vorn {

Proxy<qt::QIcon> newQIcon(std::string_view fileName) {
  // The proxy given back is a plain value: the icon stays in the host.
  const QIcon icon = QIcon::create(fileName);
  icon.keepInHost();
  return expectExactObject<qt::QIcon>("gui.NewQIcon5", icon);
}

Proxy<qt::QPixmap> pixmap(Proxy<qt::QIcon> icon, std::int64_t width, std::int64_t height,
                           std::int64_t mode, std::int64_t state) {
  constexpr std::string_view method = "Pixmap2";
  return expectObject<qt::QPixmap>(
      method, callHost(methodCall(icon.object(), method, {width, height, Enum{mode}, Enum{state}})));
}

}  // namespace vorn
