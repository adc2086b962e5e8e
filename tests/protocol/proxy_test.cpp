// Proxy kinds, their inheritance and the ProxyRegistry table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vorn/proxy.h"
#include "vorn/proxy_classes.h"
#include "protocol/proxy_registry.h"
#include "vorn/value.h"

namespace vorn {
namespace {

// A proxy converts to a proxy of any of its bases, never the other way.
static_assert(std::is_convertible_v<Proxy<qt::QPushButton>, Proxy<qt::QWidget>>);
// The conversion climbs several levels: QPushButton, QAbstractButton, QWidget, QObject.
static_assert(std::is_convertible_v<Proxy<qt::QPushButton>, Proxy<qt::QObject>>);
// QPaintDevice is the second direct base of QWidget, so conversion can't depend on the first base
// alone.
static_assert(std::is_convertible_v<Proxy<qt::QWidget>, Proxy<qt::QPaintDevice>>);
// This path turns off at a second base halfway up: QHBoxLayout, QBoxLayout, QLayout, then
// QLayoutItem.
static_assert(std::is_convertible_v<Proxy<qt::QHBoxLayout>, Proxy<qt::QLayoutItem>>);
// Going down to a derived class is refused at compile time; the run-time route is fits followed by
// wrap, used at the end of the file.
static_assert(!std::is_convertible_v<Proxy<qt::QWidget>, Proxy<qt::QPushButton>>);
static_assert(!std::is_convertible_v<Proxy<qt::QObject>, Proxy<qt::QWidget>>);
static_assert(!std::is_convertible_v<Proxy<qt::QWidget>, Proxy<qt::QIcon>>);
// Siblings with a shared ancestor, QWidget, still don't convert to each other.
static_assert(!std::is_convertible_v<Proxy<qt::QLabel>, Proxy<qt::QPushButton>>);

// Looks a kind up and records a failure if the name is unknown. ASSERT can't be used in a function
// that returns a value, so an empty static kind is returned instead, which keeps the reference
// valid while the test runs on.
const ProxyKind& kindNamed(std::string_view wireName) {
  const ProxyKind* kind = findProxyKind(wireName);
  EXPECT_NE(kind, nullptr) << wireName;
  static const ProxyKind missing{};
  return kind ? *kind : missing;
}

// Bases are stored as indices into the kind table, and just the first baseCount entries of the
// array are meaningful. The names come back in stored order.
std::vector<std::string> directBaseNames(const ProxyKind& kind) {
  std::vector<std::string> names;
  for (std::uint8_t i = 0; i < kind.baseCount; ++i) {
    names.emplace_back(proxyKindAt(kind.bases[i]).wireName);
  }
  return names;
}

TEST(ProxyRegistry, HoldsEveryClassTheOperationsUseWithItsDirectBases) {
  // The order inside each base list matters because vectors are compared element by element. The
  // map's own order doesn't.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"core.QCoreApplication", {"core.QObject"}},
      {"gui.QIcon", {}},
      {"gui.QPixmap", {"gui.QPaintDevice"}},
      {"widgets.QAction", {"core.QObject"}},
      {"widgets.QDialog", {"widgets.QWidget"}},
      {"widgets.QHBoxLayout", {"widgets.QBoxLayout"}},
      {"widgets.QVBoxLayout", {"widgets.QBoxLayout"}},
      {"widgets.QBoxLayout", {"widgets.QLayout"}},
      {"widgets.QLayout", {"core.QObject", "widgets.QLayoutItem"}},
      {"widgets.QLabel", {"widgets.QFrame"}},
      {"widgets.QFrame", {"widgets.QWidget"}},
      {"widgets.QMainWindow", {"widgets.QWidget"}},
      {"widgets.QMenu", {"widgets.QWidget"}},
      {"widgets.QMenuBar", {"widgets.QWidget"}},
      {"widgets.QPushButton", {"widgets.QAbstractButton"}},
      {"widgets.QAbstractButton", {"widgets.QWidget"}},
      {"widgets.QWidget", {"core.QObject", "gui.QPaintDevice"}},
      {"widgets.QApplication", {"gui.QGuiApplication"}},
      {"gui.QGuiApplication", {"core.QCoreApplication"}},
      // The other classes with more than one root base.
      {"gui.QWindow", {"core.QObject", "gui.QSurface"}},
      {"gui.QOffscreenSurface", {"core.QObject", "gui.QSurface"}},
      {"gui.QPdfWriter", {"core.QObject", "gui.QPagedPaintDevice"}},
      {"gui.QPaintDeviceWindow", {"gui.QWindow", "gui.QPaintDevice"}},
      {"widgets.QGraphicsObject", {"core.QObject", "widgets.QGraphicsItem"}},
      {"widgets.QGraphicsWidget", {"widgets.QGraphicsObject", "widgets.QGraphicsLayoutItem"}},
      {"widgets.QAccessibleWidget", {"gui.QAccessibleObject", "gui.QAccessibleActionInterface"}},
      // The two namespaces.
      {"core.Qt", {}},
      {"core.QtGlobal", {}},
      {"core.QObject", {}},
  };
  for (const auto& [wireName, bases] : expected) {
    const ProxyKind& kind = kindNamed(wireName);
    EXPECT_EQ(kind.wireName, wireName);
    EXPECT_EQ(directBaseNames(kind), bases) << wireName;
  }
}

// Walks the whole table once and checks that position, name and base indices agree with one
// another.
TEST(ProxyRegistry, TableIsSortedByteWiseAndCoversTheThreeModules) {
  const std::span<const ProxyKind> kinds = allProxyKinds();
  ASSERT_GT(kinds.size(), 600u);
  std::map<std::string, int> perModule;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) {
      // Strictly less, so two entries with the same name fail as well as two in the wrong order.
      EXPECT_LT(kinds[i - 1].wireName, kinds[i].wireName);
    }
    const std::string_view name = kinds[i].wireName;
    // Counts by the text before the first dot, so "widgets.QLabel" counts for "widgets". A name
    // without a dot would count under its full text and show up as an extra module in the size
    // check below.
    perModule[std::string(name.substr(0, name.find('.')))] += 1;
    // Compares addresses, not contents: both lookups must return the table's own entry and not a
    // copy.
    EXPECT_EQ(&proxyKindAt(static_cast<std::uint16_t>(i)), &kinds[i]);
    EXPECT_EQ(findProxyKind(name), &kinds[i]) << name;
    for (std::uint8_t b = 0; b < kinds[i].baseCount; ++b) {
      EXPECT_LT(kinds[i].bases[b], kinds.size());
    }
  }
  // Must come before the lookups below, because operator[] on a map inserts missing keys and would
  // hide an absent module.
  EXPECT_EQ(perModule.size(), 3u);
  EXPECT_GT(perModule["core"], 150);
  EXPECT_GT(perModule["gui"], 150);
  EXPECT_GT(perModule["widgets"], 150);
}

// Lookup needs the full name with exact case. Names cut short, one letter too long, without a
// module or under the wrong module all give a null pointer.
TEST(ProxyRegistry, UnknownNamesFindNothing) {
  for (const char* name : {"", "widgets.", "widgets.QWidge", "widgets.QWidgets", "widgets.qwidget",
                           "QWidget", "gui.QWidget", "core.QPrivateSignal", "zzz", "\xFF"}) {
    EXPECT_EQ(findProxyKind(name), nullptr) << name;
  }
}

// Each tag class carries its table index as a constant, so tags and table have to change together;
// a shifted entry would make a tag name another class.
TEST(ProxyRegistry, TagsNameTheirTableEntries) {
  EXPECT_EQ(proxyKindAt(qt::QWidget::kindIndex).wireName, qt::QWidget::wireName);
  EXPECT_EQ(proxyKindAt(qt::QApplication::kindIndex).wireName, "widgets.QApplication");
  EXPECT_EQ(proxyKindAt(qt::Qt::kindIndex).wireName, "core.Qt");
  EXPECT_EQ(proxyKindAt(qt::QtGlobal::kindIndex).wireName, "core.QtGlobal");
}

TEST(ProxyKind, IsAFollowsEveryPathThroughTheBases) {
  struct Case {
    const char* kind;
    const char* base;
    bool isA;
  };
  // The first row shows that a kind counts as its own base. QGraphicsWidget reaches QGraphicsItem
  // through QGraphicsObject's second base, so a search that follows first bases alone would fail
  // there. The false rows cover the reverse direction, siblings and unrelated classes.
  const std::vector<Case> cases = {
      {"widgets.QWidget", "widgets.QWidget", true},
      {"widgets.QWidget", "core.QObject", true},
      {"widgets.QWidget", "gui.QPaintDevice", true},
      {"widgets.QPushButton", "core.QObject", true},
      {"widgets.QPushButton", "gui.QPaintDevice", true},
      {"widgets.QHBoxLayout", "widgets.QLayoutItem", true},
      {"widgets.QGraphicsWidget", "widgets.QGraphicsItem", true},
      {"widgets.QGraphicsWidget", "widgets.QGraphicsLayoutItem", true},
      {"gui.QOpenGLWindow", "gui.QSurface", true},
      {"widgets.QApplication", "core.QCoreApplication", true},
      {"core.QObject", "widgets.QWidget", false},
      {"widgets.QWidget", "widgets.QPushButton", false},
      {"widgets.QLabel", "widgets.QPushButton", false},
      {"gui.QIcon", "core.QObject", false},
      {"widgets.QLayout", "gui.QPaintDevice", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kindNamed(c.kind).isA(kindNamed(c.base)), c.isA) << c.kind << " / " << c.base;
  }
}

TEST(Proxy, MakeProxyAcceptsEveryHandleAndNamesItsKind) {
  // Zero is an ordinary handle here. Being null is a separate state, so a handle of 0 must not be
  // used as the test for it.
  const Proxy<qt::QLabel> zero = makeProxy<qt::QLabel>(0);
  EXPECT_FALSE(zero.isNull());
  EXPECT_EQ(zero.handle(), 0u);
  EXPECT_EQ(zero.className(), "widgets.QLabel");

  // The run-time route, for when the class is known by name and not as a C++ type. It must give a
  // proxy equal to the one from the compile-time route.
  const ObjectProxy viaTable = kindNamed("gui.QPixmap").makeProxy(0);
  EXPECT_FALSE(viaTable.isNull());
  EXPECT_EQ(viaTable.className(), "gui.QPixmap");
  EXPECT_EQ(viaTable, makeProxy<qt::QPixmap>(0).object());
  // Equality takes in both parts: this line changes the handle alone, the next one the class
  // alone.
  EXPECT_NE(viaTable, makeProxy<qt::QPixmap>(1).object());
  EXPECT_NE(viaTable, makeProxy<qt::QIcon>(0).object());
}

// Converting to a base changes the static type and nothing else. The proxy still reports the class
// it was made as, even after two conversions in a row.
TEST(Proxy, BaseViewsKeepHandleAndClassName) {
  const Proxy<qt::QMainWindow> window = makeProxy<qt::QMainWindow>(4200112);
  const Proxy<qt::QWidget> asWidget = window;
  const Proxy<qt::QObject> asObject = asWidget;
  const Proxy<qt::QPaintDevice> asPaintDevice = window;
  for (const ObjectProxy& view : {asWidget.object(), asObject.object(), asPaintDevice.object()}) {
    EXPECT_EQ(view.handle(), 4200112u);
    EXPECT_EQ(view.className(), "widgets.QMainWindow");
  }
  EXPECT_EQ(Value(asWidget), Value(window));
}

TEST(Proxy, NullProxyAndFits) {
  const Proxy<qt::QWidget> null;
  EXPECT_TRUE(null.isNull());
  // A null proxy also reports handle 0, the same as a real proxy with that handle, so isNull is
  // what tells them apart.
  EXPECT_EQ(null.handle(), 0u);
  // A null proxy fits no class here, not even the one it was declared with.
  EXPECT_FALSE(Proxy<qt::QWidget>::fits(null.object()));

  const ObjectProxy button = makeProxy<qt::QPushButton>(3).object();
  EXPECT_TRUE(Proxy<qt::QWidget>::fits(button));
  EXPECT_TRUE(Proxy<qt::QPaintDevice>::fits(button));
  EXPECT_FALSE(Proxy<qt::QLabel>::fits(button));
  // The wrapped proxy keeps the class it was made as; QWidget is just the type it is seen through.
  EXPECT_EQ(Proxy<qt::QWidget>::wrap(button).className(), "widgets.QPushButton");
}

}  // namespace
}  // namespace vorn
