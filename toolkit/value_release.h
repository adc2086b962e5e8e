// When the releases of counted value objects (vorn/qt/remote_object.h) stop
// going to the host: once it has ended, a release could only fail, and the
// line a failed exchange prints would be noise about an object that is gone
// with its host anyway.
#pragma once

namespace vorn {

/// From now on releases are dropped: the host has ended. Any thread.
void stopValueReleases();
/// Releases go to the host again: a new one has started. Any thread.
void resumeValueReleases();

}  // namespace vorn
