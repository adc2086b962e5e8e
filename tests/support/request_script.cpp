/*
 * Keeps a record of requests and a script of answers behind one mutex, shared by the threads that
 * serve requests and the test that reads them. A request is recorded first and then takes the
 * front of the queue; the responder is turned to when the queue is empty. Readers get copies, so
 * later arrivals do not change what they hold.
 */
#include "support/request_script.h"

#include <strings.h>

namespace vorn::test {

const std::string* RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // The sizes must agree first: strncasecmp over name.size() characters would otherwise let
    // "Content" match "Content-Type".
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return &value;
    }
  }
  return nullptr;
}

FakeAnswer RequestScript::answer(RecordedRequest request) {
  FakeAnswer answer;
  Responder respond;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    if (!queue_.empty()) {
      answer = std::move(queue_.front());
      queue_.pop_front();
    } else {
      respond = responder_;
    }
    // Under the lock: a waiter that sees the request may destroy the script
    // at once, and must not do so while this thread is still notifying.
    arrived_.notify_all();
  }
  // Works on a copy of the responder, so setResponder() may replace it meanwhile. A responder may
  // also call requests() or queueAnswer(), which would deadlock if mutex_ were still held here.
  if (respond) answer = respond(request);
  return answer;
}

void RequestScript::queueAnswer(FakeAnswer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(answer));
}

void RequestScript::queueAnswers(std::vector<std::string> bodies) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::string& body : bodies) queue_.push_back(FakeAnswer{std::move(body)});
}

void RequestScript::setResponder(Responder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = std::move(responder);
}

std::vector<RecordedRequest> RequestScript::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> RequestScript::requestsTo(std::string_view path) const {
  std::vector<RecordedRequest> matching;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const RecordedRequest& r : requests_) {
    if (r.path == path) matching.push_back(r);
  }
  return matching;
}

std::vector<std::string> RequestScript::bodiesTo(std::string_view path) const {
  std::vector<std::string> bodies;
  for (RecordedRequest& r : requestsTo(path)) bodies.push_back(std::move(r.body));
  return bodies;
}

bool RequestScript::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Counts from the creation of the script, so requests that came before this call count too.
  return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

}  // namespace vorn::test
