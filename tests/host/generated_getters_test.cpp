// Every getter of a few widget classes and of QScreen, and of their bases,
// called through the program's generated wrappers against the real host:
// each answer has the form its wrapper reads (a plain value's array, a key
// sequence's text, an object of the declared class, ...), so none of them
// gives up with OperationAbandoned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/host_token.h"
#include "generated_getters.h"
#include "host_session.h"
#include "support/host_environment.h"
#include "vorn/error.h"
#include "vorn/qt/QGuiApplication.h"

namespace vorn::test {
namespace {

class GeneratedGettersTest : public HostSessionTest {
 protected:
  void SetUp() override {
    HostSessionTest::SetUp();
    setHostToken(testHostToken());
  }

  /// Runs each getter on `object`; adds the names of those whose answer the
  /// wrapper refused to `refused`.
  template <class Wrapper>
  void runAll(const std::vector<GeneratedGetter<Wrapper>>& getters, const Wrapper& object,
              const std::string& label) {
    for (const auto& getter : getters) {
      try {
        getter.call(object);
        ++ran;
      } catch (const OperationAbandoned&) {
        refused.push_back(label + "." + getter.name);
      }
    }
  }

  void runWidget(const vorn::QWidget& widget, const std::string& label) {
    runAll(gettersOfQObject(), static_cast<const vorn::QObject&>(widget), label);
    runAll(gettersOfQPaintDevice(), static_cast<const vorn::QPaintDevice&>(widget), label);
    runAll(gettersOfQWidget(), widget, label);
  }

  int ran = 0;
  std::vector<std::string> refused;
};

TEST_F(GeneratedGettersTest, EveryGetterAnswersInTheFormItsWrapperReads) {
  // A shown window of its own keeps the host running whatever a getter
  // closes (QWidget::close is a getter too: it answers whether it closed).
  auto keeper = vorn::QWidget::create(nullptr, Qt::Widget);
  keeper.show();

  auto window = vorn::QMainWindow::create(nullptr, Qt::Widget);
  auto button = vorn::QPushButton::create("Go", &window);
  auto label = vorn::QLabel::create("Text", &window, Qt::Widget);
  auto edit = vorn::QLineEdit::create("typed", &window);
  window.setCentralWidget(&button);
  window.show();
  EXPECT_EQ(window.centralWidget().remoteHandle(), button.remoteHandle());

  const vorn::QWidget plain = vorn::QWidget::create(nullptr, Qt::Widget);
  runWidget(plain, "QWidget");
  runWidget(button, "QPushButton");
  runAll(gettersOfQAbstractButton(), static_cast<const vorn::QAbstractButton&>(button), "QPushButton");
  runAll(gettersOfQPushButton(), button, "QPushButton");
  runWidget(label, "QLabel");
  runAll(gettersOfQFrame(), static_cast<const vorn::QFrame&>(label), "QLabel");
  runAll(gettersOfQLabel(), label, "QLabel");
  runWidget(edit, "QLineEdit");
  runAll(gettersOfQLineEdit(), edit, "QLineEdit");
  runAll(gettersOfQMainWindow(), window, "QMainWindow");
  runWidget(window, "QMainWindow");

  const vorn::QScreen screen = vorn::QGuiApplication::primaryScreen();
  ASSERT_FALSE(screen.isNullObject());
  runAll(gettersOfQObject(), static_cast<const vorn::QObject&>(screen), "QScreen");
  runAll(gettersOfQScreen(), screen, "QScreen");

  EXPECT_TRUE(refused.empty()) << ::testing::PrintToString(refused);
  EXPECT_FALSE(gettersOfQWidget().empty());
  EXPECT_FALSE(gettersOfQScreen().empty());
  // The plain values read back as Qt has them.
  const vorn::QRect geometry = button.geometry();
  EXPECT_EQ(button.size(), vorn::QSize(geometry.width(), geometry.height()));
  EXPECT_EQ(call(methodCall(keeper.remoteHandle(), "widgets.QWidget", "IsVisible")), true) << "the host serves on";
  expectNoSanitizerReports(*host);
}

}  // namespace
}  // namespace vorn::test
