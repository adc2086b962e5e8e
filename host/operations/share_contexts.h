// OpenGL contexts keep the context they share with as a plain pointer,
// which Qt does not clear when that context goes. GUI thread only.
#pragma once

class QOpenGLContext;

namespace vorn::uihost {

/// Makes `context` let go of the context it is to share with when that one
/// is destroyed, so that shareContext() never answers a deleted object.
/// Call after every change of it.
void followShareContext(QOpenGLContext* context);

}  // namespace vorn::uihost
