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
/// The check boxes sit in blocks (a widget with its own layout each), so that
/// adding or removing one lays out and paints its block and the column of
/// blocks, not every item. A block is named by its widget's handle.
using BlockKey = std::uint64_t;

/// Items per block, when items are added one at a time.
inline constexpr std::size_t kBlockSize = 64;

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

/// Items and check boxes that "Clear done" releases.
struct Removal {
  std::vector<ItemKey> items;    ///< in the list's order
  std::vector<BlockKey> blocks;  ///< blocks left empty, the last block never
};

/// The items in the order they were added, and their blocks. Every member
/// locks; any thread, several at once. No member calls the host, so none can
/// run a handler while it holds the lock.
class TodoList {
 public:
  /// A list whose items go into `firstBlock` until it holds `blockSize`.
  explicit TodoList(BlockKey firstBlock, std::size_t blockSize = kBlockSize);

  /// Takes a place for one new item: the block to create its check box in,
  /// or nothing when the caller is to create a new block for it (which then
  /// becomes the last block). While one thread creates a block, others fill
  /// the last one beyond its size. Each reserve is followed by one add; should
  /// the new block's add never come (its creation failed), later items all
  /// fill the last block.
  std::optional<BlockKey> reserve();
  /// Adds an open item that the window shows (a new check box is visible)
  /// into the place that reserve gave, or into the new block `block`.
  void add(ItemKey key, BlockKey block);
  /// Marks the item done or open; an unknown key (already removed) is ignored.
  void setDone(ItemKey key, bool done);
  void setFilter(Filter filter);
  /// Removes every done item and gives their keys, and the blocks that this
  /// leaves empty (removed from the list too).
  Removal takeDone();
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
    BlockKey block;
    bool done;
    bool shown;  // Visibility last given in ViewChanges
  };
  struct Block {
    BlockKey key;
    std::size_t items;  // Reserved places not yet removed
  };

  Counts countsLocked() const;

  mutable std::mutex mutex_;
  const std::size_t blockSize_;
  std::vector<Item> items_;
  std::vector<Block> blocks_;   // In the window's order; never empty
  bool creatingBlock_ = false;  // A reserve gave nothing and its add is due
  Filter filter_ = Filter::all;
  std::optional<Counts> shownCounts_;
  bool changed_ = true;   // Something may differ from what the window shows
  bool syncing_ = false;  // A thread is between beginSync and its last nextChanges
};

}  // namespace vorn::todo
