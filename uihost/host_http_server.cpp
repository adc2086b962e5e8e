#include "uihost/host_http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace vorn::uihost {

namespace {

/// Runs every connection on a new detached thread: connections never wait
/// for a free worker, whatever the others wait for.
class ThreadPerConnection : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { std::thread(std::move(fn)).detach(); }
  // Connection threads may be blocked on answers that never come once the
  // host quits; the process ends without waiting for them.
  void shutdown() override {}
};

constexpr time_t kLongSeconds = 3600;

bool trustedHost(const std::string& host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

}  // namespace

HostHttpServer::HostHttpServer(Dispatch dispatch)
    : dispatch_(std::move(dispatch)), server_(std::make_unique<httplib::Server>()) {
  httplib::Server& server = *server_;
  server.new_task_queue = [] { return new ThreadPerConnection; };
  server.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
  server.set_keep_alive_timeout(kLongSeconds);
  server.set_read_timeout(kLongSeconds, 0);
  server.set_write_timeout(kLongSeconds, 0);
  server.set_payload_max_length(kMaxBodyBytes);
  server.set_tcp_nodelay(true);
  // SO_REUSEADDR only: the default also sets SO_REUSEPORT, with which a
  // second server on the same port would bind without complaint.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });

  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (req.has_header("Origin") || !trustedHost(req.get_header_value("Host"), port_)) {
      res.status = 403;
      res.set_header("Connection", "close");
      res.set_content("forbidden\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.Post("/syncCallIntoLocal", [this](const httplib::Request& req, httplib::Response& res) {
    auto channel = std::make_shared<ReplyChannel>();
    dispatch_(req.body, channel);
    res.set_content(channel->wait(), "application/json");
    ++answersBeingWritten_;
  });
  // Results of callables the host asked for by an "async:" line: the host's
  // signals want no result, so they are taken and dropped.
  auto dropResult = [this](const httplib::Request&, httplib::Response& res) {
    res.set_content("", "text/plain");
    ++answersBeingWritten_;
  };
  server.Post("/syncCallIntoRemoteResponse", dropResult);
  server.Post("/asyncCallIntoRemoteResponse", dropResult);
  server.set_logger([this](const httplib::Request&, const httplib::Response& res) {
    if (res.status == 200) --answersBeingWritten_;
  });
}

HostHttpServer::~HostHttpServer() = default;

std::string HostHttpServer::bind(int port) {
  port_ = port;
  errno = 0;
  if (server_->bind_to_port("127.0.0.1", port)) return {};
  return errno != 0 ? std::strerror(errno) : "the address cannot be bound";
}

void HostHttpServer::run() { server_->listen_after_bind(); }

void HostHttpServer::stop() { server_->stop(); }

void HostHttpServer::drainAnswers(int millis) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (answersBeingWritten_.load() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace vorn::uihost
