// The cost of one look at who holds the host's port, which the launch makes
// every few milliseconds while a slow host comes up. Goal: well under a
// millisecond with nobody listening (the case that repeats), a few
// milliseconds when the listener must be matched to the host's descriptors.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "launch/port_holder.h"

namespace vorn {
namespace {

// A loopback port this process listens on, or that is free once closed.
struct Listener {
  Listener() : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(fd, 1);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd); }
  int fd;
  std::uint16_t port = 0;
};

void BM_NobodyListens(benchmark::State& state) {
  std::uint16_t port = 0;
  {
    Listener gone;
    port = gone.port;
  }
  for (auto _ : state) benchmark::DoNotOptimize(findPortHolder(port, getpid()));
}
BENCHMARK(BM_NobodyListens);

void BM_TheHostListens(benchmark::State& state) {
  Listener ours;
  for (auto _ : state) benchmark::DoNotOptimize(findPortHolder(ours.port, getpid()));
}
BENCHMARK(BM_TheHostListens);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
