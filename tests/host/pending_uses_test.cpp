// PendingUses in-process: which releases a call under way holds back (its
// receiver, its arguments and their ancestors, for the calls nested inside
// it; never the asking call's own uses), and when the held releases run.
#include <gtest/gtest.h>

#include <QObject>
#include <QSize>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/console_capture.h"
#include "host/routing/object_table.h"
#include "host/routing/pending_uses.h"

namespace vorn::uihost {
namespace {

// A three-level QObject chain, window over parent over child, plus one object outside it. Only the
// window and the outsider have owning pointers; parent and child belong to their Qt parent, so the
// raw pointers dangle once it is deleted. The table is declared first and so is destroyed after
// the objects.
struct Fixture {
  ObjectTable table;
  std::unique_ptr<QObject> window = std::make_unique<QObject>();
  QObject* parent = new QObject(window.get());
  QObject* child = new QObject(parent);
  std::unique_ptr<QObject> unrelated = std::make_unique<QObject>();
  std::uint64_t add(QObject* object) { return *table.add(object, "core.QObject"); }
};

TEST(PendingUsesTest, NestedCallsAreHeldBackFromWhatOuterCallsUseAndItsAncestors) {
  Fixture f;
  const auto window = f.add(f.window.get()), parent = f.add(f.parent), child = f.add(f.child),
             unrelated = f.add(f.unrelated.get());
  PendingUses& uses = f.table.pendingUses();

  const auto outer = uses.beginCall();
  uses.use(child);
  // Only the outer call is open here, so the child's use belongs to the call that asks. The same
  // use starts to count against a release once a nested call begins.
  EXPECT_FALSE(uses.holds(f.table, child)) << "a call's own uses do not hold its own releases";

  const auto nested = uses.beginCall();
  struct Row {
    std::uint64_t target;
    bool held;
  };
  // Only the child was passed to use(); parent and window are held because they are its ancestors,
  // and deleting either would delete the child too.
  for (const Row& row : {Row{child, true}, Row{parent, true}, Row{window, true}, Row{unrelated, false}}) {
    EXPECT_EQ(uses.holds(f.table, row.target), row.held) << "handle " << row.target;
  }
  std::vector<std::uint64_t> released;
  // The callback only records the handle, so the objects stay alive and the test can count how
  // often it ran.
  uses.defer(window, [&] { released.push_back(window); });
  uses.endCall(nested);
  // Unlike holds(), which skips the asking call's own uses, runFreed() must still respect those of
  // the one call left open.
  uses.runFreed(f.table);
  EXPECT_TRUE(released.empty()) << "the outer call still uses the window's grandchild";

  uses.endCall(outer);
  uses.runFreed(f.table);
  EXPECT_EQ(released, std::vector<std::uint64_t>{window});
  uses.runFreed(f.table);
  EXPECT_EQ(released.size(), 1u) << "each held release runs once";
}

TEST(PendingUsesTest, AValueObjectIsHeldOnlyByItsOwnUse) {
  Fixture f;
  // Values have no parent chain, so only the handle given to use() can match.
  const auto used = *f.table.addValue(std::make_shared<HostValueOf<QSize>>(QSize(1, 2)), "core.QSize");
  const auto other = *f.table.addValue(std::make_shared<HostValueOf<QSize>>(QSize(3, 4)), "core.QSize");
  PendingUses& uses = f.table.pendingUses();
  const auto outer = uses.beginCall();
  uses.use(used);
  const auto nested = uses.beginCall();
  EXPECT_TRUE(uses.holds(f.table, used));
  EXPECT_FALSE(uses.holds(f.table, other));
  uses.endCall(nested);
  uses.endCall(outer);
  EXPECT_FALSE(uses.holds(f.table, used)) << "nothing is held between calls";
}

TEST(PendingUsesTest, AReleaseThatThrowsIsReportedAndTheOthersStillRun) {
  Fixture f;
  const auto parent = f.add(f.parent), child = f.add(f.child);
  PendingUses& uses = f.table.pendingUses();
  const auto outer = uses.beginCall();
  uses.use(child);
  const auto nested = uses.beginCall();
  ASSERT_TRUE(uses.holds(f.table, parent));
  int ran = 0;
  // Deferred ahead of the child's release, so an exception that ended the run here would leave ran
  // at 0.
  uses.defer(parent, [] { throw std::runtime_error("refused meanwhile"); });
  uses.defer(child, [&] { ++ran; });
  uses.endCall(nested);
  uses.endCall(outer);
  test::ConsoleCapture console;
  EXPECT_NO_THROW(uses.runFreed(f.table));
  EXPECT_EQ(ran, 1);
  const auto lines = console.err();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("refused meanwhile"), std::string::npos) << lines[0];
}

TEST(PendingUsesTest, AnObjectDeletedMeanwhileHoldsNothing) {
  Fixture f;
  const auto window = f.add(f.window.get()), child = f.add(f.child);
  PendingUses& uses = f.table.pendingUses();
  const auto outer = uses.beginCall();
  uses.use(child);
  const auto nested = uses.beginCall();
  ASSERT_TRUE(uses.holds(f.table, window));
  // Deleting the parent also detaches it from the window, so the fixture's teardown does not
  // delete it again.
  delete f.parent;  // takes the child with it
  // The outer call is still open with its use of the child recorded, but the child no longer
  // exists to lead up to the window.
  EXPECT_FALSE(uses.holds(f.table, window));
  uses.endCall(nested);
  uses.endCall(outer);
}

}  // namespace
}  // namespace vorn::uihost
