#include "uihost/routing/call_inbox.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vorn::uihost {

CallInbox::CallInbox(Serve serve) : serve_(std::move(serve)) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
}

CallInbox::~CallInbox() {
  notifier_.reset();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void CallInbox::push(std::string body, ReplyChannelPtr channel, RequestForm form) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back({std::move(body), std::move(channel), form});
  }
  const std::uint64_t one = 1;
  while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void CallInbox::drain() {
  std::uint64_t count = 0;
  while (::read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
  }
  // One at a time: serving a call may run a nested event loop that drains
  // the calls behind it, so the queue is re-read after each.
  for (;;) {
    Pending next;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (pending_.empty()) return;
      next = std::move(pending_.front());
      pending_.pop_front();
    }
    serve_(next.body, std::move(next.channel), next.form);
  }
}

}  // namespace vorn::uihost
