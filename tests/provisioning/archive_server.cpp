/*
 * Runs an HTTPS server on a background thread and answers GET requests from bodies held in memory.
 * The constructor makes the certificates, installs the request recorder, binds a port and only
 * then starts the listening thread, so url() works as soon as construction ends. Each handler owns
 * its body through a shared pointer and hands it to httplib in writes of at most 5120 bytes. The
 * recorder runs on the server's threads, so a mutex guards the list that requestedTargets() copies
 * for the test.
 */
#include "archive_server.h"

#include <algorithm>
#include <httplib.h>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "test_certificates.h"

namespace vorn::test {

// The percentages expected by the download tests are worked out from reads of this size, so a
// change here changes them too.
constexpr std::size_t kWriteSize = 5120;

// Lives on the heap behind state_, so the raw pointers captured by the recorder and the listening
// thread stay valid until the destructor has joined.
struct ArchiveServer::State {
  TestCertificates certificates;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  std::vector<std::string> targets;
};

namespace {

// Puts the target together again from the parsed path and parameters. The parameters sit in a
// multimap ordered by name, so "/a?b=2&a=1" comes back as "/a?a=1&b=2".
std::string targetOf(const httplib::Request& request) {
  std::string target = request.path;
  char separator = '?';
  for (const auto& [name, value] : request.params) {
    target += separator + name + "=" + value;
    separator = '&';
  }
  return target;
}

}  // namespace

ArchiveServer::ArchiveServer(const std::string& directory) : state_(std::make_unique<State>()) {
  state_->certificates = makeTestCertificates(directory);
  state_->server = std::make_unique<httplib::SSLServer>(state_->certificates.certFile.c_str(),
                                                        state_->certificates.keyFile.c_str());
  // Thrown before the thread exists, so there is nothing to join; the destructor does not run for
  // a constructor that throws.
  if (!state_->server->is_valid()) throw std::runtime_error("test HTTPS server is not valid");
  // Recorded before the answer goes out, so a client that has its answer
  // always finds its request in the list.
  state_->server->set_pre_routing_handler(
      [state = state_.get()](const httplib::Request& request, httplib::Response&) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->targets.push_back(targetOf(request));
        // Unhandled lets httplib go on to the handlers registered with Get.
        return httplib::Server::HandlerResponse::Unhandled;
      });
  state_->port = state_->server->bind_to_any_port("127.0.0.1");
  if (state_->port <= 0) throw std::runtime_error("test HTTPS server cannot bind");
  state_->thread = std::thread([server = state_->server.get()] { server->listen_after_bind(); });
}

ArchiveServer::~ArchiveServer() {
  // stop() makes listen_after_bind() return; without it join() would wait forever.
  state_->server->stop();
  state_->thread.join();
}

void ArchiveServer::serve(const std::string& path, std::string body, Delivery delivery, int status) {
  // The provider runs after the handler has returned, so it needs its own hold on the body;
  // copying the lambda copies a pointer, not the bytes.
  auto shared = std::make_shared<std::string>(std::move(body));
  state_->server->Get(path, [shared, delivery, status](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    if (delivery == Delivery::Chunked) {
      // Created anew for each request, so every download starts with its own offset of 0. A body
      // of 12345 bytes goes out as 5120, 5120 and 2105, and a fourth call ends the stream.
      response.set_chunked_content_provider(
          "application/octet-stream", [shared, offset = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
            if (offset >= shared->size()) {
              sink.done();
              return true;
            }
            const std::size_t n = std::min(kWriteSize, shared->size() - offset);
            sink.write(shared->data() + offset, n);
            offset += n;
            return true;
          });
      return;
    }
    response.set_content_provider(
        shared->size(), "application/octet-stream",
        [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          // One TLS record per write keeps the client's reads at 5120 bytes.
          sink.write(shared->data() + offset, std::min(kWriteSize, length));
          return true;
        });
  });
}

void ArchiveServer::serveWithLength(const std::string& path, std::string body, long long declaredLength) {
  auto shared = std::make_shared<std::string>(std::move(body));
  state_->server->Get(path, [shared, declaredLength](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(
        static_cast<std::size_t>(declaredLength), "application/octet-stream",
        [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          if (offset >= shared->size()) return false;  // the body ends early: the connection drops
          // length caps a body longer than declared, and the remaining size caps a shorter one.
          // With 3000 bytes declared as 10000, the first call writes 3000 and the next, at offset
          // 3000, returns false.
          sink.write(shared->data() + offset, std::min({kWriteSize, length, shared->size() - offset}));
          return true;
        });
  });
}

void ArchiveServer::redirect(const std::string& path, const std::string& target) {
  state_->server->Get(path, [target](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(target);
  });
}

std::string ArchiveServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(state_->port) + path;
}

const std::string& ArchiveServer::caFile() const { return state_->certificates.caFile; }

std::vector<std::string> ArchiveServer::requestedTargets() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->targets;
}

}  // namespace vorn::test
