// The launch token as a stand-in host sees it: the UIHOST_TOKEN its program
// put in its environment, and how a request's Authorization header compares
// with it. The token itself is never written anywhere.
#pragma once

#include <string>

namespace vorn::standin {

/// How `header` (a request's Authorization value, "" when it had none)
/// compares with "Bearer <UIHOST_TOKEN>": "matches", "differs", "missing",
/// or "no token" when the environment gave none.
std::string authorizationVerdict(const std::string& header);

/// The form of UIHOST_TOKEN: "64 lowercase hex digits", "malformed", or "none".
std::string tokenForm();

}  // namespace vorn::standin
