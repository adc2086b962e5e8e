// Qt's enumerations as typed, named values of the generated API: Qt's own
// numbers under Qt's names, flags combined with | & ~, a parameter that takes
// only its own enumeration (checked at compile time), typed defaults and
// getters, and the plain numbers that still go on the wire.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "support/console_capture.h"
#include "support/fake_host_link.h"
#include "vorn/error.h"
#include "vorn/qt/QCalendar.h"
#include "vorn/qt/QFont.h"
#include "vorn/qt/QIcon.h"
#include "vorn/qt/QKeySequence.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QMessageBox.h"
#include "vorn/qt/QStyleOptionButton.h"
#include "vorn/qt/QVBoxLayout.h"
#include "vorn/qt/Qt.h"

namespace vorn {
namespace {

// Qt's numbers, by Qt's names, in the wrappers' scopes.
static_assert(Qt::AlignCenter == 0x84);
static_assert(Qt::AlignLeft == 0x1 && Qt::AlignTop == 0x20);
static_assert(QKeySequence::Quit == 65);
static_assert(QFont::Bold == 75);
static_assert(QMessageBox::Yes == 0x4000 && QMessageBox::No == 0x10000);
static_assert(QIcon::Normal == 0 && QIcon::Off == 1);
static_assert(Qt::Widget == 0 && Qt::Dialog == 3);
// An enum class stays one: its values are named through it.
static_assert(static_cast<int>(QCalendar::System::Julian) == 8);
// A class's own enum hides its base's of the same name, as in Qt.
static_assert(QStyleOptionButton::Type == 2 && QStyleOption::Type == 0);

// Flags: | of two values gives the flags type; & ~ ^ and testFlag as Qt's.
static_assert(std::is_same_v<decltype(Qt::AlignLeft | Qt::AlignTop), Qt::Alignment>);
static_assert((Qt::AlignLeft | Qt::AlignTop).toInt() == 0x21);
static_assert(((Qt::AlignLeft | Qt::AlignTop) & Qt::AlignTop) == Qt::AlignTop);
static_assert(((Qt::AlignLeft | Qt::AlignTop) & ~Qt::AlignLeft) == Qt::AlignTop);
static_assert(((Qt::AlignLeft | Qt::AlignTop) ^ Qt::AlignLeft) == Qt::AlignTop);
static_assert((Qt::AlignHCenter | Qt::AlignVCenter) == Qt::AlignCenter);
static_assert(Qt::Alignment(Qt::AlignCenter).testFlag(Qt::AlignHCenter));
static_assert(!Qt::Alignment(Qt::AlignLeft).testFlag(Qt::AlignTop));
static_assert(Qt::Alignment().testFlag(Qt::AlignmentFlag{}) && !Qt::Alignment() && Qt::Alignment(Qt::AlignTop));
static_assert(std::is_same_v<Qt::Alignment::Int, unsigned int>);
static_assert(std::is_same_v<decltype(QMessageBox::Yes | QMessageBox::No), QMessageBox::StandardButtons>);
static_assert(std::is_same_v<QMessageBox::StandardButtons::Int, int>);

// A flags type takes its enum's values and flags only: not a number, not
// another enum's value or flags.
static_assert(std::is_convertible_v<Qt::AlignmentFlag, Qt::Alignment>);
static_assert(!std::is_convertible_v<int, Qt::Alignment>);
static_assert(!std::is_convertible_v<Qt::Orientation, Qt::Alignment>);
static_assert(!std::is_convertible_v<Qt::WindowFlags, Qt::Alignment>);

// A parameter takes only its own enum or flags.
template <class Argument>
constexpr bool kSetAlignmentTakes = requires(const QLabel& label, Argument a) { label.setAlignment(a); };
static_assert(kSetAlignmentTakes<Qt::AlignmentFlag>);
static_assert(kSetAlignmentTakes<Qt::Alignment>);
static_assert(!kSetAlignmentTakes<int>);
static_assert(!kSetAlignmentTakes<std::int64_t>);
static_assert(!kSetAlignmentTakes<Enum>);
static_assert(!kSetAlignmentTakes<Qt::Orientation>);
static_assert(!kSetAlignmentTakes<QFont::Weight>);
static_assert(!kSetAlignmentTakes<Qt::TextFormat>);
static_assert(std::is_invocable_v<decltype(&QMessageBox::setIcon), const QMessageBox&, QMessageBox::Icon>);
static_assert(!std::is_invocable_v<decltype(&QMessageBox::setIcon), const QMessageBox&, int>);
static_assert(!std::is_invocable_v<decltype(&QMessageBox::setIcon), const QMessageBox&, QMessageBox::StandardButton>);
static_assert(!std::is_invocable_v<decltype(&QLabel::setTextFormat), const QLabel&, Qt::AlignmentFlag>);
// An enum class converts to nothing.
static_assert(!std::is_convertible_v<QCalendar::System, int>);

// Getters answer the typed value.
static_assert(std::is_same_v<decltype(std::declval<const QLabel&>().alignment()), Qt::Alignment>);
static_assert(std::is_same_v<decltype(std::declval<const QLabel&>().textFormat()), Qt::TextFormat>);
static_assert(std::is_same_v<decltype(std::declval<const QMessageBox&>().standardButtons()),
                             QMessageBox::StandardButtons>);
static_assert(std::is_same_v<decltype(std::declval<const QFont&>().style()), QFont::Style>);

using test::ConsoleCapture;
using test::FakeHostLink;

std::string object(const char* className) {
  return std::string(R"({"___className":")") + className + R"(","___pointer":77})";
}

class TypedEnums : public ::testing::Test {
 protected:
  // `answer` is what the host gives back: null suits the members, while a
  // constructor takes nothing but an object of its class.
  std::string sentBy(const std::function<void()>& call, const std::string& answer = "null") {
    host_.queueAnswers({answer});
    const std::size_t before = host_.bodiesTo("/syncCallIntoLocal").size();
    call();
    const auto sent = host_.bodiesTo("/syncCallIntoLocal");
    return sent.size() == before + 1 ? sent.back() : "(" + std::to_string(sent.size() - before) + " messages)";
  }
  FakeHostLink host_;
  ConsoleCapture console_;
};

TEST_F(TypedEnums, ValuesAndFlagsTravelAsTheirNumbers) {
  const QLabel label(makeProxy<qt::QLabel>(8).object());
  const QMessageBox box(makeProxy<qt::QMessageBox>(9).object());
  const QVBoxLayout layout(makeProxy<qt::QVBoxLayout>(10).object());
  const QWidget* none = nullptr;
  struct Case {
    std::function<void()> call;
    std::string body;
    std::string answer = "null";
  };
  const std::vector<Case> cases = {
      {[&] { label.setAlignment(Qt::AlignLeft | Qt::AlignTop); }, R"(["",8,"widgets.QLabel","SetAlignment",33])"},
      {[&] { label.setAlignment(Qt::AlignCenter); }, R"(["",8,"widgets.QLabel","SetAlignment",132])"},
      {[&] { label.setAlignment(Qt::Alignment()); }, R"(["",8,"widgets.QLabel","SetAlignment",0])"},
      // ~ of an unsigned enum's flags is Qt's unsigned number.
      {[&] { label.setAlignment(~Qt::AlignLeft); }, R"(["",8,"widgets.QLabel","SetAlignment",4294967294])"},
      {[&] { label.setTextFormat(Qt::RichText); }, R"(["",8,"widgets.QLabel","SetTextFormat",1])"},
      {[&] { box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); },
       R"(["",9,"widgets.QMessageBox","SetStandardButtons",81920])"},
      {[&] { box.setDefaultButton(QMessageBox::No); }, R"(["",9,"widgets.QMessageBox","SetDefaultButton2",65536])"},
      {[&] { box.setIcon(QMessageBox::Question); }, R"(["",9,"widgets.QMessageBox","SetIcon",4])"},
      {[] { QKeySequence::create(QKeySequence::Quit).keepInHost(); }, R"(["","","gui.NewQKeySequence5","",65])", object("gui.QKeySequence")},
      // Qt's defaults, typed: no flags, the named value, flags combined.
      {[&] { layout.addWidget(none); }, R"(["",10,"widgets.QVBoxLayout","AddWidget",null,0,0])"},
      {[] { QKeySequence::create("Ctrl+Q").keepInHost(); }, R"(["","","gui.NewQKeySequence2","","Ctrl+Q",0])", object("gui.QKeySequence")},
      {[] { QMessageBox::create(QMessageBox::Warning, "T", "X"); },
       R"(["","","widgets.NewQMessageBox2","",2,"T","X",0,null,259])", object("widgets.QMessageBox")},
  };
  for (const Case& c : cases) EXPECT_EQ(sentBy(c.call, c.answer), c.body);
  EXPECT_TRUE(console_.err().empty());
}

TEST_F(TypedEnums, GettersReadTheNumberBackAsTheTypedValue) {
  const QLabel label(makeProxy<qt::QLabel>(8).object());
  const QMessageBox box(makeProxy<qt::QMessageBox>(9).object());
  host_.queueAnswers({"33", "1", "81920", "4", "132.0"});
  EXPECT_EQ(label.alignment(), Qt::AlignLeft | Qt::AlignTop);
  EXPECT_EQ(label.textFormat(), Qt::RichText);
  const QMessageBox::StandardButtons buttons = box.standardButtons();
  EXPECT_TRUE(buttons.testFlag(QMessageBox::Yes));
  EXPECT_TRUE(buttons.testFlag(QMessageBox::No));
  EXPECT_FALSE(buttons.testFlag(QMessageBox::Ok));
  EXPECT_EQ(box.icon(), QMessageBox::Question);
  // The reader gives every number as a double; a whole one is the value.
  EXPECT_EQ(label.alignment(), Qt::AlignCenter);
  // An answer that is no number is refused as before, with one line.
  host_.queueAnswers({R"("left")"});
  EXPECT_THROW(label.alignment(), OperationAbandoned);
  ASSERT_EQ(console_.err().size(), 1u);
  EXPECT_EQ(console_.err()[0].rfind("uihost answered \"Alignment\" with \"left\"", 0), 0u) << console_.err()[0];
}

}  // namespace
}  // namespace vorn
