/*
 * Runs one libcurl transfer to its end on the calling thread, with the multi socket interface and
 * poll(). libcurl tells onSocket which sockets to watch and onTimer when it wants to be called
 * again; perform waits on both and reports back through curl_multi_socket_action. The callbacks
 * run inside perform's own libcurl calls, so watched_ and deadline_ change between its waits, not
 * during them.
 */
#include "transport/curl_poll_loop.h"

#include <cerrno>
#include <climits>
#include <utility>

namespace vorn {
namespace {

// When libcurl names neither a socket nor a time-out while a transfer runs
// (it should not), look again after this long rather than wait for ever.
constexpr int kNothingToWaitForMs = 100;

int readinessBits(short revents) {
  // A hang-up counts as readable, so libcurl reads what is left and meets the end itself.
  int bits = 0;
  if ((revents & (POLLIN | POLLHUP | POLLPRI)) != 0) bits |= CURL_CSELECT_IN;
  if ((revents & POLLOUT) != 0) bits |= CURL_CSELECT_OUT;
  if ((revents & (POLLERR | POLLNVAL)) != 0) bits |= CURL_CSELECT_ERR;
  return bits;
}

}  // namespace

CurlPollLoop::CurlPollLoop() {
  multi_ = curl_multi_init();
  // Without a multi handle, perform fails at its first step with CURLE_FAILED_INIT.
  if (multi_ == nullptr) return;
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlPollLoop::onSocket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlPollLoop::onTimer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

CurlPollLoop::~CurlPollLoop() {
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
}

int CurlPollLoop::onSocket(CURL*, curl_socket_t socket, int what, void* user, void*) {
  auto* loop = static_cast<CurlPollLoop*>(user);
  std::vector<pollfd>& watched = loop->watched_;
  auto at = watched.begin();
  while (at != watched.end() && at->fd != socket) ++at;
  if (what == CURL_POLL_REMOVE) {
    if (at != watched.end()) watched.erase(at);
    return 0;
  }
  short events = 0;
  if ((what & CURL_POLL_IN) != 0) events |= POLLIN;
  if ((what & CURL_POLL_OUT) != 0) events |= POLLOUT;
  if (at == watched.end()) {
    watched.push_back(pollfd{socket, events, 0});
  } else {
    // `what` is the whole new interest, so it replaces the old events: going from in to out drops
    // POLLIN.
    at->events = events;
  }
  return 0;
}

int CurlPollLoop::onTimer(CURLM*, long timeoutMs, void* user) {
  auto* loop = static_cast<CurlPollLoop*>(user);
  if (timeoutMs < 0) {
    loop->deadline_.reset();
  } else {
    loop->deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  }
  return 0;
}

int CurlPollLoop::msUntilDeadline() const {
  if (!deadline_) return -1;
  // Rounded up, so 0.4 ms left gives 1; rounding down would give 0, which perform takes as time
  // up.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count());
}

CURLcode CurlPollLoop::resultOf(CURL* easy) {
  CURLcode result = CURLE_RECV_ERROR;  // ended without saying how: count it as lost
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
  }
  return result;
}

CURLcode CurlPollLoop::perform(CURL* easy) {
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  int running = 1;
  deadline_.reset();
  // This starts the transfer; its callbacks fill in the first sockets and deadline.
  CURLMcode step = curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
  std::vector<std::pair<curl_socket_t, int>> ready;
  // The timer fires once: libcurl sets it again when it wants another.
  const auto timeUp = [&] {
    // Cleared before the call, since onTimer may set the next deadline during it.
    deadline_.reset();
    return curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
  };
  while (step == CURLM_OK && running > 0) {
    int waitMs = msUntilDeadline();
    if (waitMs == 0) {
      step = timeUp();
      continue;
    }
    // With no socket and no deadline, poll would never return.
    if (watched_.empty() && waitMs < 0) waitMs = kNothingToWaitForMs;
    const int count = ::poll(watched_.data(), watched_.size(), waitMs);
    if (count < 0) {
      if (errno == EINTR) continue;
      // `step` is still CURLM_OK here, so an unfinished transfer ends as CURLE_RECV_ERROR through
      // resultOf.
      break;
    }
    if (count == 0) {
      step = timeUp();
      continue;
    }
    // libcurl may change the watched sockets while it acts on one.
    ready.clear();
    for (const pollfd& entry : watched_) {
      if (entry.revents != 0) ready.emplace_back(entry.fd, readinessBits(entry.revents));
    }
    for (const auto& [socket, bits] : ready) {
      step = curl_multi_socket_action(multi_, socket, bits, &running);
      if (step != CURLM_OK) break;
    }
  }
  // Read before the handle is removed, because removal discards its completion message.
  const CURLcode result = step == CURLM_OK ? resultOf(easy) : CURLE_OUT_OF_MEMORY;
  curl_multi_remove_handle(multi_, easy);
  return result;
}

}  // namespace vorn
