// Overloads, out parameters and moving widgets, on the real host:
// - a base overload that a class hides (QWidget::addAction(QAction*) behind
//   QMenu's and QToolBar's text overloads) is reached by its qualified wire
//   name, through the generated wrappers too, and the text overloads still work;
// - a member with out parameters answers [result, out1, ...], and the
//   wrappers fill the caller's variables: the static input dialogs tell OK
//   from Cancel;
// - QWidget::setParent moves a widget, and refuses a cycle of parents and
//   the widgets that Qt keeps for itself.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/host_token.h"
#include "host_session.h"
#include "support/host_environment.h"
#include "vorn/qt/QAction.h"
#include "vorn/qt/QInputDialog.h"
#include "vorn/qt/QMenu.h"
#include "vorn/qt/QToolBar.h"
#include "vorn/qt/QWidget.h"

namespace vorn::test {
namespace {

class OverloadsTest : public HostSessionTest {
 protected:
  void SetUp() override {
    HostSessionTest::SetUp();
    setHostToken(testHostToken());
  }

  /// Sends `message`, expects null and exactly one "uihost: " line holding `needle`.
  void expectRefused(const json& message, const std::string& needle) {
    const auto before = host->settledErrorLineCount();
    EXPECT_EQ(call(message), nullptr) << message.dump();
    host->waitForErrorLine(before, [](const std::string&) { return true; });
    const auto lines = host->settledErrorLinesFrom(before);
    ASSERT_EQ(lines.size(), 1u) << message.dump();
    EXPECT_EQ(lines[0].rfind("uihost: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(needle), std::string::npos) << lines[0];
  }

  std::uint64_t make(const std::string& op, json args, const std::string& cls) {
    return objectOf(call(staticCall(op, std::move(args))), cls);
  }

  /// The handle of the modal dialog the host shows, within 2 s; 0 when none.
  /// (It is answered as a QWidget; messages name it as the dialog it is.)
  std::uint64_t activeModal() {
    for (int i = 0; i < 200; ++i) {
      const json answer = call(staticCall("widgets.QApplication_ActiveModalWidget"));
      if (answer.is_object()) return answer.value("___pointer", std::uint64_t{0});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
};

/// The handles of an `actions()` answer.
std::vector<std::uint64_t> handlesOf(const Array& actions) {
  std::vector<std::uint64_t> handles;
  for (const Value& v : actions) {
    const ObjectProxy* proxy = v.as<ObjectProxy>();
    handles.push_back(proxy != nullptr ? proxy->handle() : 0);
  }
  return handles;
}

TEST_F(OverloadsTest, AMenuAndAToolBarTakeAnExistingActionBesideTheirTextOverloads) {
  auto window = vorn::QWidget::create();
  auto existing = vorn::QAction::create("Existing", &window);
  auto menu = vorn::QMenu::create("Menu");
  auto bar = vorn::QToolBar::create("Bar");

  menu.addAction(&existing);  // QWidget::addAction(QAction*), hidden by QMenu's own in C++
  const vorn::QAction made = menu.addAction("Made");
  bar.addAction(&existing);
  const vorn::QAction madeOnBar = bar.addAction("Made on the bar");

  const std::vector<std::uint64_t> expected{existing.remoteHandle(), made.remoteHandle()};
  EXPECT_EQ(handlesOf(menu.actions()), expected);
  EXPECT_EQ(handlesOf(bar.actions()), (std::vector<std::uint64_t>{existing.remoteHandle(), madeOnBar.remoteHandle()}));
  EXPECT_EQ(made.text(), "Made");
  EXPECT_EQ(call(methodCall(menu.remoteHandle(), "widgets.QMenu", "IsEmpty")), false);

  // On the wire: the plain name is the class's own overload, the qualified one the base's.
  const json action = reference(existing.remoteHandle(), "widgets.QAction");
  const auto other = make("widgets.NewQMenu", {nullptr}, "widgets.QMenu");
  EXPECT_EQ(call(methodCall(other, "widgets.QMenu", "QWidget::AddAction", {action})), nullptr);
  expectRefused(methodCall(other, "widgets.QMenu", "AddAction", {action}), "expected a text");
  // A class that hides nothing has no qualified name; one that is no base is refused too.
  expectRefused(methodCall(window.remoteHandle(), "widgets.QWidget", "QWidget::AddAction", {action}), "unknown method");
  expectRefused(methodCall(other, "widgets.QMenu", "QLayout::AddWidget", {nullptr}), "unknown method");
  // A layout's box overload keeps the plain name; the base's takes one widget.
  const auto box = make("widgets.NewQVBoxLayout", json::array(), "widgets.QVBoxLayout");
  const auto label = make("widgets.NewQLabel2", {"in the box", nullptr, 0}, "widgets.QLabel");
  EXPECT_EQ(call(methodCall(box, "widgets.QVBoxLayout", "QLayout::AddWidget", {reference(label, "widgets.QLabel")})),
            nullptr);
  EXPECT_EQ(call(methodCall(box, "widgets.QVBoxLayout", "Count")), 1);
  expectNoSanitizerReports(*host);
}

TEST_F(OverloadsTest, MembersWithOutParametersAnswerTheResultAndEachOut) {
  const auto widget = make("widgets.NewQWidget", {nullptr, 0}, "widgets.QWidget");
  ASSERT_EQ(call(methodCall(widget, "widgets.QWidget", "SetContentsMargins", {1, 2, 3, 4})), nullptr);
  const auto locale = make("core.NewQLocale", json::array(), "core.QLocale");
  // A spin box validates its text through its base's public member.
  const auto spin = make("widgets.NewQSpinBox", {nullptr}, "widgets.QSpinBox");
  const std::string S = "widgets.QAbstractSpinBox";
  struct Case {
    const char* what;
    json message;
    json answer;
  };
  const Case cases[] = {
      {"every out wanted", methodCall(widget, "widgets.QWidget", "GetContentsMargins", {0, 0, 0, 0}),
       json::array({nullptr, 1, 2, 3, 4})},
      {"some outs not wanted", methodCall(widget, "widgets.QWidget", "GetContentsMargins", {nullptr, 0, nullptr, 0}),
       json::array({nullptr, nullptr, 2, nullptr, 4})},
      {"a result and ok", methodCall(locale, "core.QLocale", "ToInt", {"12", false}), json::array({12, true})},
      {"a failed conversion", methodCall(locale, "core.QLocale", "ToInt", {"twelve", true}), json::array({0, false})},
      {"ok not wanted", methodCall(locale, "core.QLocale", "ToInt", {"12", nullptr}), json::array({12, nullptr})},
      {"references go in and come back", methodCall(spin, S, "Validate", {"7", 0}),
       json::array({2 /* Acceptable */, "7", 0})},
      {"an intermediate text", methodCall(spin, S, "Validate", {"", 0}),
       json::array({1 /* Intermediate */, "", 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(call(c.message), c.answer);
  }
  // A reference always has a variable, and a value has its kind.
  expectRefused(methodCall(spin, S, "Validate", {nullptr, 0}), "expected a value");
  expectRefused(methodCall(locale, "core.QLocale", "ToInt", {"12", "yes"}), "ok: expected true or false");
  expectNoSanitizerReports(*host);
}

TEST_F(OverloadsTest, StaticInputDialogsTellOkFromCancel) {
  auto keeper = vorn::QWidget::create();
  keeper.show();
  struct Dialog {
    const char* what;
    std::function<std::string(const vorn::QWidget&, bool*)> run;  // the dialog's result, as text
    const char* setter;
    json value;
    std::string accepted;  // what an accepted dialog gives
  };
  const std::vector<Dialog> dialogs = {
      {"getInt", [](const vorn::QWidget& p, bool* ok) { return std::to_string(vorn::QInputDialog::getInt(&p, "T", "Count", 1, 0, 10, 1, ok)); },
       "SetIntValue", 7, "7"},
      {"getDouble",
       [](const vorn::QWidget& p, bool* ok) { return std::to_string(vorn::QInputDialog::getDouble(&p, "T", "Amount", 0.5, 0, 10, 1, ok)); },
       "SetDoubleValue", 2.5, std::to_string(2.5)},
      {"getText", [](const vorn::QWidget& p, bool* ok) { return vorn::QInputDialog::getText(&p, "T", "Name", vorn::QLineEditEnums::Normal, "first", ok); },
       "SetTextValue", "typed", "typed"},
      {"getMultiLineText",
       [](const vorn::QWidget& p, bool* ok) { return vorn::QInputDialog::getMultiLineText(&p, "T", "Notes", "first", ok); },
       "SetTextValue", "two\nlines", "two\nlines"},
      {"getItem",
       [](const vorn::QWidget& p, bool* ok) { return vorn::QInputDialog::getItem(&p, "T", "Pick", {"apple", "pear"}, 0, false, ok); },
       "SetTextValue", "pear", "pear"},
  };
  for (const Dialog& d : dialogs) {
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(std::string(d.what) + (accept ? " accepted" : " rejected"));
      bool ok = !accept;  // the opposite of what the dialog must give
      auto result = std::async(std::launch::async, [&] { return d.run(keeper, &ok); });
      const std::uint64_t modal = activeModal();
      ASSERT_NE(modal, 0u) << "no input dialog appeared";
      EXPECT_EQ(call(methodCall(modal, "widgets.QInputDialog", d.setter, {d.value})), nullptr);
      EXPECT_EQ(call(methodCall(modal, "widgets.QInputDialog", "Done", {accept ? 1 : 0})), nullptr);
      ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
      const std::string value = result.get();
      EXPECT_EQ(ok, accept);
      if (accept) {
        EXPECT_EQ(value, d.accepted);
      }
    }
  }
  // Without an ok the call sends null and reads the result alone.
  auto plain = std::async(std::launch::async, [&] { return vorn::QInputDialog::getInt(&keeper, "T", "Count", 3); });
  const std::uint64_t modal = activeModal();
  ASSERT_NE(modal, 0u);
  EXPECT_EQ(call(methodCall(modal, "widgets.QInputDialog", "Done", {1})), nullptr);
  ASSERT_EQ(plain.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(plain.get(), 3);
  expectNoSanitizerReports(*host);
}

TEST_F(OverloadsTest, SetParentMovesAWidgetAndRefusesCyclesAndQtsOwnWidgets) {
  const std::string W = "widgets.QWidget";
  const auto root = make("widgets.NewQWidget", {nullptr, 0}, W);
  const auto middle = make("widgets.NewQWidget", {reference(root, W), 0}, W);
  const auto leaf = make("widgets.NewQWidget", {reference(middle, W), 0}, W);
  auto parentOf = [&](std::uint64_t h) { return call(methodCall(h, W, "ParentWidget")); };

  // Up the tree (which the check that an argument is no ancestor would refuse), and back.
  EXPECT_EQ(call(methodCall(leaf, W, "SetParent", {reference(root, W)})), nullptr);
  EXPECT_EQ(parentOf(leaf)["___pointer"], root);
  EXPECT_EQ(call(methodCall(leaf, W, "SetParent2", {reference(middle, W), 0})), nullptr);
  EXPECT_EQ(parentOf(leaf)["___pointer"], middle);
  // No parent: a window of its own.
  EXPECT_EQ(call(methodCall(leaf, W, "SetParent", {nullptr})), nullptr);
  EXPECT_EQ(parentOf(leaf), nullptr);
  EXPECT_EQ(call(methodCall(leaf, W, "IsWindow")), true);
  EXPECT_EQ(call(methodCall(leaf, W, "SetParent", {reference(middle, W)})), nullptr);

  // Under itself or a descendant: a cycle.
  expectRefused(methodCall(root, W, "SetParent", {reference(leaf, W)}), "cycle of parents");
  expectRefused(methodCall(middle, W, "SetParent2", {reference(middle, W), 0}), "cycle of parents");
  EXPECT_EQ(parentOf(root), nullptr);
  // A widget Qt made and keeps (a main window's menu bar) stays where it is.
  const auto window = make("widgets.NewQMainWindow", {nullptr, 0}, "widgets.QMainWindow");
  const auto bar = objectOf(call(methodCall(window, "widgets.QMainWindow", "MenuBar")), "widgets.QMenuBar");
  expectRefused(methodCall(bar, "widgets.QMenuBar", "SetParent", {reference(root, W)}), "may move");
  // Window flags are checked as a constructor's are.
  expectRefused(methodCall(leaf, W, "SetParent2", {reference(root, W), 0x7fffffff}), "f:");
  EXPECT_EQ(parentOf(leaf)["___pointer"], middle);
  expectNoSanitizerReports(*host);
}

}  // namespace
}  // namespace vorn::test
