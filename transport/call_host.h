// The synchronous call that every toolkit operation goes through.
#pragma once

#include <functional>
#include <string>

#include "transport/host_link.h"
#include "vorn/value.h"

namespace vorn {

/// Runs the callable named by a callback payload text and gives the result
/// text for the ReturnMessage (empty when the callable yields nothing).
using CallbackRunner = std::function<std::string(const std::string& payload)>;

/// How a thread waits for the answer to a call during which the host runs an
/// event loop (a dialog's Exec): `wait(arrived)` returns once arrived() is
/// true and may do other work meanwhile (run later callbacks, as a nested
/// event loop would); `wake()` is called, on another thread, once the answer
/// has come.
struct LoopWait {
  std::function<void(const std::function<bool()>& arrived)> wait;
  std::function<void()> wake;
};

/// Sends `message` (a CallMessage) through `link` to "syncCallIntoLocal",
/// and every ReturnMessage after it through the same link, and gives the
/// answer after fromWire, or nothing when the answer is empty or not exactly
/// one JSON text. Each BlockRequest answer ["___block", payload] is served on
/// this thread by `runner` and answered with ["___return", result], until an
/// answer that is not a BlockRequest arrives. A message that cannot be written
/// (NaN, infinity) is posted with an empty body. ["___block", <not a text>]
/// is an ordinary result; so is a BlockRequest when `runner` is empty, which
/// is then answered with an empty result. The number of passes has no limit.
/// Any thread; re-entrant (a runner may itself call callHost). Holds no lock
/// while it waits or runs `runner`. `link` must stay alive until it returns.
/// With `loopWait`, each exchange of the call is made on a thread of its own
/// while this thread waits through loopWait->wait (an exchange that cannot
/// get a thread is made here).
Value callHost(HostLink& link, Array message, const CallbackRunner& runner, const LoopWait* loopWait = nullptr);

/// As callHost, for a batch: posts `batchText` (the JSON text of an array of
/// call messages) to "syncBatchIntoLocal"; BlockRequests are served the same
/// way, their ReturnMessages going to "syncCallIntoLocal" as always. Gives
/// the final answer after fromWire (the array of the messages' answers), or
/// nothing.
Value callHostBatch(HostLink& link, std::string batchText, const CallbackRunner& runner,
                    const LoopWait* loopWait = nullptr);

}  // namespace vorn
