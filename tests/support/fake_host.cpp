#include "support/fake_host.h"
#include "support/loopback.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "transport/post_to_host.h"

namespace vorn::test {
namespace {

// Enough server threads that every kept-alive connection of a test holds one
// without starving the others (cpp-httplib keeps a worker per connection).
constexpr std::size_t kServerThreads = 64;

constexpr std::string_view kWarmUpPath = "fake-host-warm-up";

// The server's task queue: one task per accepted TCP connection, which makes
// it the place to count connections.
class CountingThreadPool : public httplib::TaskQueue {
 public:
  CountingThreadPool(std::atomic<std::size_t>& accepted, std::atomic<std::size_t>& open,
                     std::size_t threads)
      : pool_(threads), accepted_(accepted), open_(open) {}
  void enqueue(std::function<void()> task) override {
    accepted_.fetch_add(1);
    open_.fetch_add(1);
    pool_.enqueue([this, task = std::move(task)] {
      task();  // serves the connection until it closes
      open_.fetch_sub(1);
    });
  }
  void shutdown() override { pool_.shutdown(); }
  void on_idle() override { pool_.on_idle(); }

 private:
  httplib::ThreadPool pool_;
  std::atomic<std::size_t>& accepted_;
  std::atomic<std::size_t>& open_;
};

}  // namespace

struct FakeHost::State {
  httplib::Server server;
  std::thread thread;
  int port = -1;
  int listener = -1;
  std::atomic<std::size_t> accepted{0};
  std::atomic<std::size_t> open{0};  // connections being served

  RequestScript* script = nullptr;  // the FakeHost's own, which outlives the server

  void serve(const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/" + std::string(kWarmUpPath)) return;
    RecordedRequest recorded;
    recorded.method = req.method;
    recorded.path = req.path;
    for (const auto& [key, value] : req.headers) recorded.headers.emplace_back(key, value);
    recorded.body = req.body;

    const FakeAnswer answer = script->answer(std::move(recorded));

    res.status = answer.status;
    for (const auto& [key, value] : answer.headers) res.set_header(key.c_str(), value);
    res.set_content(answer.body, answer.contentType.c_str());
  }
};

FakeHost::FakeHost() : FakeHost(0) {}

FakeHost::FakeHost(int port) : state_(std::make_shared<State>()) {
  State& s = *state_;
  s.script = this;
  s.server.new_task_queue = [&s] { return new CountingThreadPool(s.accepted, s.open, kServerThreads); };
  s.server.set_keep_alive_max_count(1000000);
  // A connection that the client still holds keeps a server thread waiting
  // this long after stop(); keep that short.
  s.server.set_keep_alive_timeout(1);
  s.server.set_tcp_nodelay(true);
  s.server.set_socket_options([&s](socket_t sock) {
    // SO_REUSEADDR only. The library's default adds SO_REUSEPORT, and the
    // connections such a listener leaves in TIME_WAIT keep a later
    // SO_REUSEADDR listener (uihost, the scripted hosts) off a fixed port
    // such as 8000 for a minute.
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    s.listener = sock;
  });
  s.server.Post(".*", [&s](const httplib::Request& req, httplib::Response& res) { s.serve(req, res); });
  if (port == 0) {
    s.port = s.server.bind_to_any_port("127.0.0.1");
  } else if (s.server.bind_to_port("127.0.0.1", port)) {
    s.port = port;
  }
  if (s.port <= 0) {
    std::fprintf(stderr, "fake host: cannot bind a loopback port\n");
    std::abort();
  }
  // cpp-httplib listens with a backlog of 5: more clients connecting at once
  // would have their connections dropped and retried a second later.
  ::listen(s.listener, SOMAXCONN);
  s.thread = std::thread([&s] { s.server.listen_after_bind(); });
  // stop() before the accept loop runs would be lost; wait until it does.
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  warmUp();
}

// cpp-httplib sets up function-local statics while it serves its first
// request. Serving one request to the end before the tests start, and letting
// its server thread go back to the pool, orders that set-up before every
// later request in ThreadSanitizer's eyes (the library itself is not
// instrumented, so the guard of those statics is invisible to it).
void FakeHost::warmUp() {
  const int fd = connectToLoopback(state_->port);
  if (fd < 0) {
    std::fprintf(stderr, "fake host: cannot connect to itself\n");
    std::abort();
  }
  const std::string request = "POST /" + std::string(kWarmUpPath) +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Content-Length: 0\r\n\r\n";
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    std::fprintf(stderr, "fake host: cannot warm up\n");
    std::abort();
  }
  char buffer[1024];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
  ::close(fd);
  while (state_->open.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  state_->accepted.store(0);
}

FakeHost::~FakeHost() {
  // A server thread serving a kept-alive connection only notices stop() when
  // its keep-alive wait runs out, so close the client's side first. A thread
  // of the test may hand its connection back a moment after its answer came,
  // hence the few rounds.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  for (;;) {
    seams::closeIdleHostConnections();
    if (state_->open.load() == 0 || std::chrono::steady_clock::now() > giveUp) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  state_->server.stop();
  state_->thread.join();
}

int FakeHost::port() const { return state_->port; }

std::string FakeHost::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + "/";
}

void FakeHost::pointClientHere() const { seams::setHostBaseUrl(baseUrl()); }

std::size_t FakeHost::connectionCount() const { return state_->accepted.load(); }

}  // namespace vorn::test
