// Process-wide settings the host makes at start.
#pragma once

namespace vorn::uihost {

/// Raises the soft limit of open descriptors to the hard limit: each
/// connection, and each refused one on its way out, holds a descriptor.
void raiseOpenFileLimit();

/// Ignores SIGPIPE: a write to a closed connection or to a standard error
/// that nobody reads any more fails with EPIPE instead of ending the host
/// before it has closed its windows.
void ignoreBrokenPipes();

}  // namespace vorn::uihost
