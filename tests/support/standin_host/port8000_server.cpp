#include "support/standin_host/port8000_server.h"

#include <sys/socket.h>

#include <string>
#include <thread>

#include "support/standin_host/whole_writes.h"

namespace vorn::standin {
namespace {

class ThreadPerConnection : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { std::thread(std::move(fn)).detach(); }
  void shutdown() override {}
};

}  // namespace

int servePort8000(httplib::Server& server, std::string_view name) {
  server.set_tcp_nodelay(true);  // no 40 ms Nagle stalls between header and body
  // SO_REUSEADDR only, as uihost does: connections left in TIME_WAIT by a
  // listener with SO_REUSEPORT (cpp-httplib's default) keep a later
  // SO_REUSEADDR listener, such as the next test's uihost, off the port.
  int listener = -1;
  server.set_socket_options([&listener](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listener = sock;
  });
  if (!server.bind_to_port("127.0.0.1", 8000)) {
    writeStderrLine(std::string(name) + ": cannot listen on 127.0.0.1:8000");
    return 97;
  }
  // cpp-httplib's backlog of 5 would drop some of a burst of connections.
  ::listen(listener, SOMAXCONN);
  server.listen_after_bind();
  return 0;
}

httplib::TaskQueue* threadPerConnection() { return new ThreadPerConnection; }

}  // namespace vorn::standin
