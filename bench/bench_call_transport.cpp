// One callHost round trip against a loopback server answering "null", next
// to a bare libcurl POST of the same body (one reused easy handle) and a bare
// TCP ping-pong of the same bytes; and calls per second from 1 and 8 threads.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/loopback_http_server.h"
#include "toolkit/toolkit_call.h"
#include "transport/call_host.h"
#include "protocol/json_writer.h"
#include "transport/post_to_host.h"
#include "protocol/wire.h"
#include "support/loopback.h"

namespace {

using vorn::bench::LoopbackHttpServer;

// Set in main before the benchmarks run; BM_BareCurlPost takes the server's address from it.
LoopbackHttpServer* gServer = nullptr;

// The one message behind all the benchmarks here, so that their times can be compared.
vorn::Array message() {
  return vorn::Array{"", std::uint64_t{4200112}, "widgets.QMainWindow", "SetWindowTitle",
                     "Vorn Qt Example"};
}

// toWire changes the value in place, so it has to run before writeJson. The text is empty when
// writeJson gives none.
std::string messageText() {
  vorn::Value m(message());
  vorn::toWire(m);
  return vorn::writeJson(m).value_or("");
}

// The message is built inside the timed loop, so its cost is part of the result.
void BM_CallHost(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::callHost(message()));
  }
  state.SetItemsProcessed(state.iterations());
}
// Measured in wall-clock time: the calling thread spends much of a round trip waiting, which its
// CPU time would leave out.
BENCHMARK(BM_CallHost)->UseRealTime();
// Runs once with 1 thread and once with 8, all calling the same server.
BENCHMARK(BM_CallHost)->Threads(1)->Threads(8)->UseRealTime()->Name("BM_CallHostConcurrent");

// libcurl's write callback. It may be called several times for one answer, hence the append;
// returning anything but the number of bytes offered would make the transfer fail.
size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Handle, headers and body are prepared once, outside the loop, so that only the transfers are
// timed; reusing the handle lets libcurl keep its connection open between them.
void BM_BareCurlPost(benchmark::State& state) {
  CURL* easy = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text");
  // A header name with nothing after the colon stops libcurl from sending that header, and with it
  // any wait for a "100 Continue".
  headers = curl_slist_append(headers, "Expect:");
  const std::string url = gServer->baseUrl() + "syncCallIntoLocal";
  const std::string body = messageText();
  std::string answer;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // The same request bytes as postToHost sends.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "vorn-qt-example/1.0");
  // libcurl keeps the pointer and does not copy the bytes, so `body` must live until the last
  // transfer is done.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
  for (auto _ : state) {
    // collect only appends, so the previous round's answer has to go first.
    answer.clear();
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("POST failed");
    benchmark::DoNotOptimize(answer);
  }
  // The handle goes before the header list, which it still refers to.
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareCurlPost)->UseRealTime();

// A thread that echoes whatever arrives on one loopback connection.
class EchoPeer {
 public:
  // The thread waits in accept until the connect below reaches it. listener_ is a member and thus
  // built before this body runs, so its descriptor is ready for the thread.
  EchoPeer() {
    thread_ = std::thread([this] {
      const int fd = ::accept(listener_.fd(), nullptr, nullptr);
      noDelay(fd);
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        if (::write(fd, buffer, static_cast<size_t>(n)) != n) break;
      }
      ::close(fd);
    });
    client_ = vorn::test::connectToLoopback(listener_.port());
    noDelay(client_);
  }
  // The shutdown ends the thread's read, so it leaves its loop and can be joined. Joining first
  // would wait forever, as the thread would still be waiting for bytes.
  ~EchoPeer() {
    ::shutdown(client_, SHUT_RDWR);
    ::close(client_);
    thread_.join();
  }
  // Sends all of `bytes`, then reads until as many have come back, since TCP may deliver the echo
  // in pieces. False means a failed or short write, a read error or a closed connection.
  bool pingPong(const std::string& bytes, std::string& back) {
    if (::write(client_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      return false;
    }
    back.resize(bytes.size());
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(client_, back.data() + got, bytes.size() - got);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  // Without TCP_NODELAY, Nagle's algorithm could hold back small writes, and that delay would
  // enter the measured time.
  static void noDelay(int fd) {
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  }
  vorn::test::LoopbackListener listener_{0, 1};
  int client_ = -1;
  std::thread thread_;
};

void BM_TcpPingPong(benchmark::State& state) {
  // Connected once, before the loop, so that neither the thread's start nor the connect is timed.
  EchoPeer peer;
  const std::string bytes = messageText();
  std::string back;
  for (auto _ : state) {
    if (!peer.pingPong(bytes, back)) state.SkipWithError("ping-pong failed");
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TcpPingPong)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Called while no server or benchmark thread runs yet, because libcurl's global setup is not
  // thread-safe in every build.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  LoopbackHttpServer server([](const httplib::Request&, httplib::Response& res) {
    // Not a text type: cpp-httplib would gzip every answer for a client that
    // offers gzip, and the benchmark would mostly time zlib.
    res.set_content("null", "application/octet-stream");
  });
  gServer = &server;
  // Has to come before the benchmarks run: callHost is given no address, only the message.
  vorn::seams::setHostBaseUrl(server.baseUrl());
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows; an argument still left ends the program before
  // anything is measured.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Closes the idle connections while `server` still exists; it is destroyed when main returns.
  vorn::seams::closeIdleHostConnections();
  return 0;
}
