// A minimal cpp-httplib server on 127.0.0.1 for the transport benchmarks.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <httplib.h>

namespace vorn::bench {

// Answers POST requests on any path with one handler, from a background thread that lives as long
// as the object. The constructor binds a system-chosen port and returns only once the server runs,
// so clients can connect at once. Handler calls may overlap on pool threads, so shared state needs
// its own locking.
class LoopbackHttpServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit LoopbackHttpServer(Handler handler) {
    // A kept-alive connection holds its worker, so a 33rd concurrent one waits.
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_.set_keep_alive_max_count(100000000);
    server_.set_keep_alive_timeout(1);
    server_.set_tcp_nodelay(true);
    // Runs inside bind_to_any_port, so it must be installed before that call to capture the
    // descriptor for listen().
    server_.set_socket_options([this](socket_t sock) {
      httplib::default_socket_options(sock);  // what the library would have set
      listener_ = sock;
    });
    server_.Post(".*", std::move(handler));
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
      std::fprintf(stderr, "cannot bind a loopback port\n");
      std::exit(1);
    }
    ::listen(listener_, SOMAXCONN);  // the library's backlog of 5 drops bursts of connections
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackHttpServer() {
    // Ends listen_after_bind; without it join() would block forever.
    server_.stop();
    thread_.join();
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  int listener_ = -1;
};

}  // namespace vorn::bench
