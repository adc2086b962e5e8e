// Dispatch of one callback request.
#pragma once

#include <string>

namespace vorn {

/// Runs the callable that the CallbackPayload text [handle, key, args...]
/// names, on the calling thread, and gives the result text: empty when the
/// callable yields nothing, else the JSON text of its result. A request that
/// breaks the rules (not one JSON array, no such handle or key, wrong argument
/// count or kind) prints one line on standard error saying what was wrong and
/// gives empty text, so a waiting host is always answered. Re-entrant.
std::string runCallback(const std::string& payload);

}  // namespace vorn
