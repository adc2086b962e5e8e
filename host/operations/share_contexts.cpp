#include "host/operations/share_contexts.h"

#include <QOpenGLContext>

namespace vorn::uihost {

void followShareContext(QOpenGLContext* context) {
  QOpenGLContext* shared = context->shareContext();
  if (shared == nullptr) return;
  // The context is the connection's context: it goes with it. The shared
  // one is only compared, never read, since another may have replaced it.
  QObject::connect(shared, &QObject::destroyed, context, [context, shared] {
    if (context->shareContext() == shared) context->setShareContext(nullptr);
  });
}

}  // namespace vorn::uihost
