// The objects that calls under way still use, and the releases that wait for
// them. A call that runs a modal loop or waits for a callback's return serves
// further calls nested inside it; when one of those releases an object that
// the waiting call uses (its receiver, an object argument, the sender whose
// signal it is delivering, or an ancestor of any of these, since releasing a
// parent deletes its children), the release is kept here and done once no
// call uses the object any more. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorn::uihost {

class ObjectTable;

class PendingUses {
 public:
  /// Where a served call's uses begin, and where the calls around it had
  /// theirs: what beginCall gives and endCall takes back.
  struct CallMark {
    std::size_t mark;
    std::size_t outerEnd;
  };
  /// Starts a call being served: the uses recorded from now on are its own,
  /// which its own releases do not wait for.
  CallMark beginCall() {
    const CallMark started{handles_.size(), outerEnd_};
    outerEnd_ = handles_.size();
    return started;
  }
  /// Ends the call `started` began: drops its uses.
  void endCall(CallMark started) {
    handles_.resize(started.mark);
    outerEnd_ = started.outerEnd;
  }
  /// Marks `handle` as used, until its call ends or the uses go back to an
  /// earlier mark.
  void use(std::uint64_t handle) { handles_.push_back(handle); }
  /// The current mark: the number of uses recorded.
  std::size_t mark() const { return handles_.size(); }
  /// Drops the uses recorded since `mark`.
  void dropTo(std::size_t mark) { handles_.resize(mark); }

  /// True when releasing the table's entry `target` would delete something
  /// that a call around the innermost one uses: the entry itself, or (for a
  /// QObject or an item) something it holds, its children first.
  bool holds(const ObjectTable& table, std::uint64_t target) const;

  /// True when deleting `object` now would delete something that any call
  /// under way uses (the object itself, or one of them below it).
  bool holdsObject(const ObjectTable& table, const QObject* object) const;
  /// Keeps a deletion that Qt was about to do (a DeferredDelete of `object`,
  /// from deleteLater or a close with WA_DeleteOnClose) and asks for it again
  /// with deleteLater once no use holds the object.
  void postponeDeletion(QObject* object) { postponed_.emplace_back(object); }

  /// Keeps `release` for the entry `target` until no use holds it.
  void defer(std::uint64_t target, std::function<void()> release);
  /// Runs the kept releases that no use at all (the calls still under way,
  /// the one that asked among them) holds any more, each at most once; call
  /// it when a call has returned and dropped its uses. A release that
  /// throws is reported as one line.
  void runFreed(const ObjectTable& table);

 private:
  struct Deferred {
    std::uint64_t target;
    std::function<void()> release;
  };
  /// Whether the first `count` uses hold `target`.
  bool usedBy(const ObjectTable& table, std::uint64_t target, std::size_t count) const;
  /// Whether the first `count` uses hold what has these identities.
  bool usedBy(const ObjectTable& table, const std::vector<const void*>& identities, std::size_t count) const;
  std::vector<std::uint64_t> handles_;  ///< in use, innermost last
  std::size_t outerEnd_ = 0;            ///< handles_[0, outerEnd_) belong to calls around the innermost
  std::vector<Deferred> deferred_;      ///< in the order they were asked
  std::vector<QPointer<QObject>> postponed_;  ///< deletions Qt was about to do
};

/// Records uses in a PendingUses for as long as it lives (a signal's sender
/// while its emission is delivered).
class PendingUseScope {
 public:
  explicit PendingUseScope(PendingUses& uses) : uses_(uses), mark_(uses.mark()) {}
  ~PendingUseScope() { uses_.dropTo(mark_); }
  PendingUseScope(const PendingUseScope&) = delete;
  PendingUseScope& operator=(const PendingUseScope&) = delete;
  void use(std::uint64_t handle) { uses_.use(handle); }

 private:
  PendingUses& uses_;
  const std::size_t mark_;
};

}  // namespace vorn::uihost
