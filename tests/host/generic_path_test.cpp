// Operations beyond the fixed table go through Qt's meta-object system:
// properties by "SetX" / "X" / "IsX", slots and invokable methods by name.
#include <gtest/gtest.h>

#include <string>

#include "host_session.h"

namespace vorn::test {
namespace {

class GenericPathTest : public HostSessionTest {};

TEST_F(GenericPathTest, SetsAndReadsPropertiesOfEveryKind) {
  const std::string L = "widgets.QLabel";
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"x", nullptr, 0})), L);
  struct Case {
    const char* property;
    json value;
    const char* getter;
  };
  const Case cases[] = {
      {"WordWrap", true, "WordWrap"},               // bool
      {"Enabled", false, "IsEnabled"},              // bool read as IsX
      {"Indent", 12, "Indent"},                     // int
      {"ToolTip", "a tip", "ToolTip"},              // text
      {"TextFormat", 1, "TextFormat"},              // enumeration (Qt::RichText)
      {"Alignment", 33, "Alignment"},               // flags (AlignLeft | AlignTop)
      {"MinimumSize", json({10, 20}), "MinimumSize"},  // QSize from [w, h]
      {"ObjectName", "counter", "ObjectName"},      // inherited from QObject
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(call(methodCall(label, L, std::string("Set") + c.property, {c.value})), nullptr);
    EXPECT_EQ(call(methodCall(label, L, c.getter)), c.value);
  }
  // A double property (stored by Qt in 8 bits).
  EXPECT_EQ(call(methodCall(label, L, "SetWindowOpacity", {0.5})), nullptr);
  const json opacity = call(methodCall(label, L, "WindowOpacity"));
  ASSERT_TRUE(opacity.is_number()) << opacity.dump();
  EXPECT_NEAR(opacity.get<double>(), 0.5, 0.01);
}

TEST_F(GenericPathTest, CallsSlotsAndInvokableMethodsByName) {
  const std::string L = "widgets.QLabel";
  const auto label = objectOf(call(staticCall("widgets.NewQLabel2", {"x", nullptr, 0})), L);
  EXPECT_EQ(call(methodCall(label, L, "SetNum", {42})), nullptr);
  EXPECT_EQ(call(methodCall(label, L, "Text")), "42");
  EXPECT_EQ(call(methodCall(label, L, "SetNum2", {2.5})), nullptr) << "overload number left on";
  EXPECT_EQ(call(methodCall(label, L, "Text")), "2.5");
  EXPECT_EQ(call(methodCall(label, L, "Clear")), nullptr);
  EXPECT_EQ(call(methodCall(label, L, "Text")), "");

  // A slot with a result, declared by a base class, through the label's own
  // class name.
  const auto window = objectOf(call(staticCall("widgets.NewQMainWindow", {nullptr, 0})), "widgets.QMainWindow");
  call(methodCall(window, "widgets.QMainWindow", "Show"));
  EXPECT_EQ(call(methodCall(window, "widgets.QMainWindow", "IsVisible")), true);
  EXPECT_EQ(call(methodCall(window, "widgets.QMainWindow", "Hide")), nullptr);
  EXPECT_EQ(call(methodCall(window, "widgets.QMainWindow", "IsVisible")), false);
  EXPECT_EQ(call(methodCall(window, "widgets.QMainWindow", "SetVisible", {true})), nullptr);
  EXPECT_EQ(call(methodCall(window, "widgets.QMainWindow", "IsVisible")), true);

  // The receiver seen as a base class offers only that class's members.
  EXPECT_EQ(call(methodCall(label, "widgets.QWidget", "Text")), nullptr);
  EXPECT_EQ(call(methodCall(label, "widgets.QWidget", "ToolTip")), "");

  // "DeleteLater" releases a QObject: served without an error line, and its
  // handle is refused from then on. The application is never released.
  const auto before = host->settledErrorLineCount();
  EXPECT_EQ(call(methodCall(label, L, "DeleteLater")), nullptr);
  EXPECT_EQ(host->settledErrorLinesFrom(before).size(), 0u);
  const auto released = host->settledErrorLineCount();
  EXPECT_EQ(call(methodCall(label, L, "Text")), nullptr) << "released";
  const auto lines = host->settledErrorLinesFrom(released);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no longer exists"), std::string::npos) << lines[0];
  const auto app = objectOf(call(staticCall("core.QCoreApplication_Instance")), "core.QCoreApplication");
  const auto beforeApp = host->settledErrorLineCount();
  EXPECT_EQ(call(methodCall(app, "core.QCoreApplication", "DeleteLater")), nullptr);
  EXPECT_EQ(host->settledErrorLinesFrom(beforeApp).size(), 1u);
  EXPECT_EQ(call(methodCall(app, "core.QCoreApplication", "ApplicationName")).is_string(), true)
      << "the application lives on";
}

}  // namespace
}  // namespace vorn::test
