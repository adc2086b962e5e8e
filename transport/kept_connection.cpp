/*
 * Lets libcurl make the TCP connection, then exchanges data with plain socket calls on the same
 * descriptor. A successful open leaves the socket blocking, which send and receive rely on to
 * wait. usableFor is meant for the gap between exchanges, before the next send. The easy handle
 * owns the socket throughout, so the descriptor is given up only through close, which cleans up
 * that handle.
 */
#include "transport/kept_connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>

namespace vorn {
namespace {

// The function-local static runs the global set-up once, even when several threads open their
// first connection together; the others wait for it.
void initCurlOnce() {
  static const bool initialised = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)initialised;
}

}  // namespace

std::string curlErrorText(CURLcode code, std::string_view detail) {
  std::string text = curl_easy_strerror(code);
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.remove_suffix(1);
  if (!detail.empty()) {
    text += ": ";
    text += detail;
  }
  return text;
}

KeptConnection::~KeptConnection() { close(); }

Status KeptConnection::open(const std::string& authority) {
  close();
  initCurlOnce();
  easy_ = curl_easy_init();
  if (easy_ == nullptr) return Status::unavailable("cannot create an HTTP handle");
  char errorBuffer[CURL_ERROR_SIZE] = {};
  const std::string url = "http://" + authority + "/";
  curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
  // With this option curl_easy_perform returns once connected and sends no request, leaving the
  // socket for our own use.
  curl_easy_setopt(easy_, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_PROXY, "");
  curl_easy_setopt(easy_, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy_, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer);
  const CURLcode code = curl_easy_perform(easy_);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, nullptr);  // the buffer ends with this call
  if (code != CURLE_OK) {
    close();
    return Status::unavailable(curlErrorText(code, errorBuffer));
  }
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(easy_, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD) {
    close();
    return Status::unavailable("the connection's socket is not known");
  }
  // libcurl leaves its sockets non-blocking; this one waits in send and
  // receive instead, so that an exchange needs no poll.
  const int flags = ::fcntl(socket, F_GETFL);
  if (flags < 0 || ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    close();
    return Status::unavailable("cannot make the connection's socket blocking");
  }
  // Set only after every step succeeded, so a failed open leaves usableFor answering false.
  socket_ = socket;
  authority_ = authority;
  return Status();
}

bool KeptConnection::usableFor(std::string_view authority) const {
  if (socket_ == CURL_SOCKET_BAD || authority_ != authority) return false;
  // Between exchanges nothing may be readable: an end of stream (the server
  // closed it) or stray bytes both rule it out.
  char byte = 0;
  // MSG_PEEK leaves any byte in place, and MSG_DONTWAIT keeps this check from waiting on the
  // blocking socket. Only "would block" means open and quiet: 0 is an end of stream, 1 a stray
  // byte.
  const ssize_t n = ::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

void KeptConnection::close() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);  // closes the socket
  easy_ = nullptr;
  socket_ = CURL_SOCKET_BAD;
  authority_.clear();
}

int KeptConnection::send(std::string_view head, std::string_view body) const {
  iovec parts[2] = {{const_cast<char*>(head.data()), head.size()}, {const_cast<char*>(body.data()), body.size()}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = body.empty() ? 1 : 2;
  std::size_t left = head.size() + body.size();
  while (left > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE return instead of a SIGPIPE that
    // could end the process.
    const ssize_t sent = ::sendmsg(socket_, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    left -= static_cast<std::size_t>(sent);
    // Past what went out, for a socket that took only part.
    std::size_t skip = static_cast<std::size_t>(sent);
    // With a head of 100 bytes, a body of 50 and 120 sent, the head is dropped, skip becomes 20,
    // and the body entry moves on 20 bytes with 30 left.
    while (message.msg_iovlen > 0 && skip >= message.msg_iov[0].iov_len) {
      skip -= message.msg_iov[0].iov_len;
      ++message.msg_iov;
      --message.msg_iovlen;
    }
    if (message.msg_iovlen > 0) {
      message.msg_iov[0].iov_base = static_cast<char*>(message.msg_iov[0].iov_base) + skip;
      message.msg_iov[0].iov_len -= skip;
    }
  }
  return 0;
}

ssize_t KeptConnection::receive(char* buffer, std::size_t size) const {
  for (;;) {
    const ssize_t n = ::recv(socket_, buffer, size, 0);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace vorn
