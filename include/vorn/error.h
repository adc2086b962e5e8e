// How a toolkit operation stops the flow that needed its result.
#pragma once

#include <stdexcept>

namespace vorn {

/// Thrown by a toolkit operation that cannot give its caller what it needs
/// (the host's answer broke the operation's rule, or there was no receiver).
/// The line saying why has already been printed on standard error when it is
/// thrown; catchers only stop their flow. The application's entry point turns
/// it into a non-zero exit status; the Connect operations' handler wrappers
/// swallow it, so a handler is abandoned but its callback is still answered.
class OperationAbandoned : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vorn
