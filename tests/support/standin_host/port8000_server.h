// How a stand-in host serves 127.0.0.1:8000: bound the way uihost binds it,
// with a backlog wide enough for bursts of connections, without Nagle stalls.
#pragma once

#include <functional>
#include <string_view>

#include <httplib.h>

namespace vorn::standin {

/// Binds `server` (its routes and task queue set up already) to
/// 127.0.0.1:8000 with SO_REUSEADDR only, as uihost does, listens with a
/// backlog of SOMAXCONN and TCP_NODELAY, and serves until the process ends.
/// When the port cannot be bound, writes "<name>: cannot listen on
/// 127.0.0.1:8000" on standard error and gives 97 (the exit status the tests
/// look for); otherwise gives 0 once the server stops.
int servePort8000(httplib::Server& server, std::string_view name);

/// A task queue that serves every connection on a thread of its own, as
/// uihost does: a burst of callbacks opens many connections at once, each
/// kept alive. For httplib::Server::new_task_queue.
httplib::TaskQueue* threadPerConnection();

}  // namespace vorn::standin
