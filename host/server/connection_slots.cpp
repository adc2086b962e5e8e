/*
 * Hands out tickets and keeps each live one either in the ordered list of newcomers or in the
 * vouched set, all under one mutex. take adds at the back and displaces from the front, vouch
 * moves a ticket across, and release removes it from wherever it is.
 */
#include "host/server/connection_slots.h"

#include <utility>

namespace vorn::uihost {

std::optional<ConnectionSlots::Ticket> ConnectionSlots::take(GiveWay giveWay) {
  // Declared outside the locked block so that the callback runs and is destroyed after the unlock;
  // a callback that calls release() would otherwise lock the same mutex twice.
  GiveWay displaced;
  Ticket ticket = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (newcomers_.size() + vouched_.size() >= capacity_) {
      if (newcomers_.empty()) return std::nullopt;
      displaced = std::move(newcomers_.front().giveWay);
      newcomerOf_.erase(newcomers_.front().ticket);
      newcomers_.pop_front();
    }
    ticket = nextTicket_++;
    newcomers_.push_back({ticket, std::move(giveWay)});
    // List iterators stay valid while other elements come and go, so the map can keep them for
    // direct removal.
    newcomerOf_.emplace(ticket, std::prev(newcomers_.end()));
  }
  if (displaced) displaced();
  return ticket;
}

void ConnectionSlots::vouch(Ticket ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const auto it = newcomerOf_.find(ticket); it != newcomerOf_.end()) {
    newcomers_.erase(it->second);
    newcomerOf_.erase(it);
  }
  vouched_.insert(ticket);
}

void ConnectionSlots::release(Ticket ticket) {
  GiveWay dropped;  // destroyed outside the lock: it may own a connection's last reference
  std::lock_guard<std::mutex> lock(mutex_);
  if (vouched_.erase(ticket) != 0) return;
  const auto it = newcomerOf_.find(ticket);
  if (it == newcomerOf_.end()) return;
  dropped = std::move(it->second->giveWay);
  newcomers_.erase(it->second);
  newcomerOf_.erase(it);
}

std::size_t ConnectionSlots::taken() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return newcomers_.size() + vouched_.size();
}

std::size_t ConnectionSlots::vouched() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return vouched_.size();
}

}  // namespace vorn::uihost
