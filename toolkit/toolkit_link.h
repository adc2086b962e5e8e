// The one link through which the toolkit reaches its host.
#pragma once

#include "transport/host_link.h"

namespace vorn {

/// The link that every toolkit operation, batch and callback result goes
/// through: httpHostLink() unless useToolkitLink chose another. Any thread.
HostLink& toolkitLink();

/// Makes `link` the toolkit's link (nullptr: httpHostLink() again), for tests
/// that stand in for the host in-process. Any thread; a call already under way
/// finishes on the link it started with. `link` must outlive every call that
/// may still use it.
void useToolkitLink(HostLink* link);

}  // namespace vorn
