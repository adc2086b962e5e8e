// The host's objects as the program knows them: handle -> object.
//
// Handles count up from 1, are never reused and stay at most 2^53 so that
// they survive a JSON number on the program's side. The same QObject always
// gets the same handle while it lives. The table destroys no object itself
// (pendingUses() keeps the releases that wait for calls under way). An
// entry whose QObject Qt deleted stays, empty, until forgetReleased drops it
// (between calls, when no caller holds an entry); its handle is refused from
// then on too (wasIssued), never given to a newcomer at the same address. So
// objects released with DeleteLater cost the table nothing. Items (see
// item_watch.h) are kept the same way: an entry whose item went is emptied at
// once and dropped between calls.
// GUI thread only.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include <memory>

#include "host/routing/host_value.h"
#include "host/routing/item_watch.h"
#include "host/routing/pending_uses.h"

namespace vorn::uihost {

/// One entry: a QObject (watched, it may vanish), a value object or an item
/// (watched too), with the wire class name under which it was first answered
/// (for values and items, their own class).
struct HostObject {
  QPointer<QObject> object;
  std::shared_ptr<HostValue> value;
  void* item = nullptr;                        ///< the item as its family's root class; null once gone
  const std::type_info* itemFamily = nullptr;  ///< typeid of that root class, for items only
  std::string wireClass;
  /// True for what the program made: value objects, items, and QObjects that
  /// a constructor (or a member that makes a new object on request) answered.
  /// Only these may be released on the program's word; the rest Qt owns.
  bool madeByProgram = false;
  bool isValue() const { return value != nullptr; }
  bool isItem() const { return itemFamily != nullptr; }
  /// The value object as a T when it is one (its exact class), else nullptr.
  template <class T>
  T* valueAs() const {
    auto* held = dynamic_cast<HostValueOf<T>*>(value.get());
    return held ? &held->value() : nullptr;
  }
};

class ObjectTable final : private ItemListener {
 public:
  ObjectTable();
  ~ObjectTable();
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;

  static constexpr std::uint64_t kMaxHandle = 9007199254740992ULL;  // 2^53

  /// The handle of `object`, adding it under `wireClass` when it is new.
  /// nullopt when the handle space is exhausted.
  std::optional<std::uint64_t> add(QObject* object, std::string wireClass);
  /// Marks the QObject entry of `handle` as made by the program.
  void markMadeByProgram(std::uint64_t handle);
  /// The handle of a live QObject of the table, if it has one.
  std::optional<std::uint64_t> handleOf(const QObject* object) const;
  /// The uses of calls under way, and the releases waiting for them.
  PendingUses& pendingUses() { return pendingUses_; }
  const PendingUses& pendingUses() const { return pendingUses_; }
  /// A new handle for a value object; nullopt when exhausted.
  std::optional<std::uint64_t> addValue(QIcon icon);
  std::optional<std::uint64_t> addValue(QPixmap pixmap);
  /// A new handle for any value object under `wireClass`.
  std::optional<std::uint64_t> addValue(std::shared_ptr<HostValue> value, std::string wireClass);
  /// The handle of a live item (its root pointer, as the register knows it),
  /// adding it when it is new; nullopt when the handle space is exhausted.
  std::optional<std::uint64_t> addItem(void* root, const LiveItem& item);
  /// Calls `visit` with every live QObject of the table.
  template <class Visit>
  void forEachObject(Visit visit) const {
    for (const auto& [handle, entry] : entries_) {
      if (QObject* object = entry.object.data()) visit(object);
    }
  }
  /// Drops the value object of `handle`; false when the handle names none.
  bool removeValue(std::uint64_t handle);

  /// The entry of `handle`, or nullptr when there is none.
  const HostObject* find(std::uint64_t handle) const;
  /// True when `handle` was given out once (whether or not it still has an
  /// entry): a refused handle then names an object that no longer exists.
  bool wasIssued(std::uint64_t handle) const { return handle >= 1 && handle <= lastHandle_; }
  /// Forgets that an object at `object`'s address was going: a constructor
  /// has just made a new one there.
  void madeAt(const QObject* object) { dying_.erase(object); }
  /// Forgets the objects that were going: each call served starts after
  /// the destroyed() signals that answered them, whose objects are gone or
  /// (for a signal whose handler waits in a nested call) unreachable in
  /// the table.
  void forgetDyingAddresses() {
    if (!dying_.empty()) dying_.clear();
  }
  /// Drops the entries of the QObjects that Qt has deleted since the last
  /// call. Entries found before stay valid until then; call it only when no
  /// call is being served.
  void forgetReleased();

 private:
  /// Drops `object`, whose destroyed() Qt signals, and its descendants.
  void forgetDying(QObject* object);
  std::optional<std::uint64_t> nextHandle();
  void itemGone(const void* root) override;
  std::uint64_t lastHandle_ = 0;
  std::map<std::uint64_t, HostObject> entries_;
  std::unordered_map<const QObject*, std::uint64_t> handleOf_;
  std::unordered_map<const void*, std::uint64_t> handleOfItem_;
  /// Objects whose destroyed() Qt has signalled, and their descendants,
  /// with the handles they had, until the next call is served.
  std::unordered_map<const QObject*, std::uint64_t> dying_;
  std::vector<std::uint64_t> released_;  ///< handles whose QObject or item went, still in entries_
  PendingUses pendingUses_;
};

}  // namespace vorn::uihost
