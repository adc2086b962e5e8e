// How the process layer says what it refused, or why the host ends: its
// caller hands it the host's one-line error report, so that this layer needs
// nothing above it. A plain function pointer, since it is called from inside
// open(2) and from the terminate handler, where nothing may allocate.
#pragma once

#include <string_view>

namespace vorn::uihost {

/// Writes "uihost: " + `text` as one whole line on standard error.
using ErrorReport = void (*)(std::string_view text);

}  // namespace vorn::uihost
