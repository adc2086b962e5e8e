/*
 * Keeps the chosen link in one atomic pointer, where null stands for httpHostLink(), so switching
 * needs no lock.
 */
#include "toolkit/toolkit_link.h"

#include <atomic>

namespace vorn {
namespace {

std::atomic<HostLink*> chosenLink{nullptr};

}  // namespace

HostLink& toolkitLink() {
  HostLink* link = chosenLink.load(std::memory_order_acquire);
  return link != nullptr ? *link : httpHostLink();
}

void useToolkitLink(HostLink* link) { chosenLink.store(link, std::memory_order_release); }

}  // namespace vorn
