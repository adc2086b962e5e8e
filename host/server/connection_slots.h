// The server's connection slots, and who gives way when they are all taken.
//
// Any local process may connect, so a slot is only held firmly by a
// connection that has shown the launch token (passed the request gate). A
// connection that has not is a newcomer: when a new connection comes and
// every slot is taken, the newcomer that came first gives way to it. Only
// when every slot holds a connection that has shown the token is the new
// one refused. So other local processes, however many connections they
// open and reopen, cannot keep the program's new connections out, and
// never close one the program already uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace vorn::uihost {

class ConnectionSlots {
 public:
  /// Identifies one connection's slot; never reused.
  using Ticket = std::uint64_t;
  /// Asks a connection to close at once. Called at most once, on the thread
  /// that takes the slot it gives up, under no lock of this class.
  using GiveWay = std::function<void()>;

  explicit ConnectionSlots(std::size_t capacity) : capacity_(capacity) {}
  ConnectionSlots(const ConnectionSlots&) = delete;
  ConnectionSlots& operator=(const ConnectionSlots&) = delete;

  /// A slot for a connection just accepted, which has not shown the token
  /// yet; `giveWay` closes it should it have to give way later. When every
  /// slot is taken, the oldest connection that has not shown the token gives
  /// way (its GiveWay is called before this returns) and its slot is the new
  /// one's. nullopt when every slot holds a connection that has shown the
  /// token: the new connection is to be refused. Any thread.
  std::optional<Ticket> take(GiveWay giveWay);

  /// The connection of `ticket` showed the token: it keeps a slot until it
  /// closes, and never gives way from now on. A connection chosen to give
  /// way just before it showed the token keeps a slot too (one over the
  /// capacity for a moment): its GiveWay is then to be ignored. Not after
  /// release(). Any thread.
  void vouch(Ticket ticket);

  /// The connection of `ticket` closed; its slot is free. Ignored for a
  /// ticket that gave way (its slot went to another). Any thread.
  void release(Ticket ticket);

  /// Slots taken, by connections that have shown the token or not.
  std::size_t taken() const;
  /// Slots held by connections that have shown the token.
  std::size_t vouched() const;

 private:
  struct Newcomer {
    Ticket ticket;
    GiveWay giveWay;
  };

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  Ticket nextTicket_ = 1;
  /// Connections that have not shown the token, oldest first.
  std::list<Newcomer> newcomers_;
  std::unordered_map<Ticket, std::list<Newcomer>::iterator> newcomerOf_;
  /// Connections that have shown the token.
  std::unordered_set<Ticket> vouched_;
};

}  // namespace vorn::uihost
