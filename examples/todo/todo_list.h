// The to-do list's model: its items, whether each is done, the filter, and
// what the window last showed of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vorn::todo {

/// An item is named by the host handle of its check box.
using ItemKey = std::uint64_t;

/// Which items the list shows.
enum class Filter { all, open, done };

/// The filter at position `index` of the filter combo box ("All", "Open",
/// "Done"); `all` for any other index.
Filter filterAt(std::int64_t index);

struct Counts {
  std::size_t open = 0;
  std::size_t done = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
};

/// What the window must change to show the list as it now is.
struct ViewChanges {
  /// The counts, when they differ from the ones last shown (or none were).
  std::optional<Counts> counts;
  /// Items to show (true) or hide (false), in the list's order.
  std::vector<std::pair<ItemKey, bool>> visibility;
};

/// The items in the order they were added. Every member locks; any thread,
/// several at once. No member calls the host, so none can run a handler while
/// it holds the lock.
class TodoList {
 public:
  /// Adds an open item that the window shows (a new check box is visible).
  void add(ItemKey key);
  /// Marks the item done or open; an unknown key (already removed) is ignored.
  void setDone(ItemKey key, bool done);
  void setFilter(Filter filter);
  /// Removes every done item and gives their keys, in the list's order.
  std::vector<ItemKey> takeDone();
  Counts counts() const;

  // Bringing the window up to date. Changes made while one thread sends the
  // window its updates are picked up by that thread's next nextChanges, so
  // updates never overlap and the last state always reaches the window:
  //   if (list.beginSync()) while (auto c = list.nextChanges()) send(*c);

  /// True when the caller is to send the updates; false when another thread
  /// already does, and will see the caller's change.
  bool beginSync();
  /// The changes since the last ones given, counted as shown from now on; or
  /// nothing once there are none, which ends the caller's turn.
  std::optional<ViewChanges> nextChanges();
  /// Ends the caller's turn early (sending its updates failed): the next
  /// turn sends the counts again; visibility already given stays counted as
  /// shown.
  void abandonSync();

 private:
  struct Item {
    ItemKey key;
    bool done;
    bool shown;  // Visibility last given in ViewChanges
  };

  Counts countsLocked() const;

  mutable std::mutex mutex_;
  std::vector<Item> items_;
  Filter filter_ = Filter::all;
  std::optional<Counts> shownCounts_;
  bool changed_ = true;   // Something may differ from what the window shows
  bool syncing_ = false;  // A thread is between beginSync and its last nextChanges
};

}  // namespace vorn::todo
