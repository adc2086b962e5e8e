// Who releases what in the host, against an in-process stand-in for it: a
// value object's wrappers share it and the last one to go releases it, once;
// a kept or destroyed one is not released again; a QObject's wrapper
// releases nothing. And the wrappers' other forms: null by default, and
// object parameters taking a wrapper, a pointer, a temporary or nullptr.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/console_capture.h"
#include "support/fake_host_link.h"
#include "toolkit/value_release.h"
#include "vorn/batch.h"
#include "vorn/error.h"
#include "vorn/qt/QFont.h"
#include "vorn/qt/QLabel.h"
#include "vorn/qt/QPushButton.h"
#include "vorn/qt/QVBoxLayout.h"

namespace vorn {
namespace {

using test::ConsoleCapture;
using test::FakeAnswer;
using test::FakeHostLink;

// A host answer that names an object, its class and handle. QFont::create and the label.font()
// getter are both fed with it, so every font in these tests has the handle 9.
constexpr const char* kFont9 = R"({"___className":"gui.QFont","___pointer":9})";
// Written in the "<path> <body>" form that sent() builds and compared whole, so a wrong handle or
// class fails as much as a wrong member name.
constexpr const char* kRelease9 = R"(/syncCallIntoLocal ["",9,"gui.QFont","DestroyQFont"])";

class ValueRelease : public ::testing::Test {
 public:  // the cases' lambdas reach them through a reference
  /// Each request as "<path> <body>".
  std::vector<std::string> sent() const {
    std::vector<std::string> lines;
    for (const auto& request : host_.requests()) lines.push_back(request.path + " " + request.body);
    return lines;
  }
  // Counts over the whole test, not since a case began, so callers compare with an earlier count.
  // It counts request lines: a batch holding several releases would add only one.
  std::size_t releasesSent() const {
    std::size_t count = 0;
    for (const std::string& line : sent()) count += line.find("\"Destroy") != std::string::npos;
    return count;
  }
  /// A font made by the host (handle 9).
  QFont madeFont() {
    // The answer has to be queued before create() asks for it. The wrapper returned holds the only
    // share, so a caller that discards it sends the release at once.
    host_.queueAnswers({kFont9});
    return QFont::create();
  }

  // GoogleTest builds a new fixture for each test, so requests and console lines start empty
  // there, but they pile up over the cases of one table.
  FakeHostLink host_;
  ConsoleCapture console_;
};

TEST_F(ValueRelease, AValueObjectIsReleasedOnceWhenItsLastWrapperGoes) {
  struct Case {
    const char* name;
    std::function<void(ValueRelease&)> run;  // makes, copies and drops the font 9
    // Compared after run() has returned, when the wrappers local to the lambda are gone too.
    std::size_t releases;                    // sent when everything has gone
  };
  const std::vector<Case> cases = {
      {"made and dropped", [](ValueRelease& t) { t.madeFont(); }, 1},
      {"copies share it",
       [](ValueRelease& t) {
         // The case before this one has already sent a release, so the checks below are relative
         // to this count.
         const std::size_t earlier = t.releasesSent();
         // The optional lets the first wrapper go while its copies live. With the three copies and
         // `assigned` there are five shares; reset() leaves four and clear() leaves one.
         std::optional<QFont> first(t.madeFont());
         std::vector<QFont> copies(3, *first);
         QFont assigned;
         assigned = copies[1];
         first.reset();
         copies.clear();
         EXPECT_EQ(t.releasesSent(), earlier) << "a copy still holds it";
         assigned = QFont();  // the last share goes with the assignment
         // Checked before the scope ends, so the release must come from the assignment itself and
         // not from a destructor at the closing brace.
         EXPECT_EQ(t.releasesSent(), earlier + 1);
       },
       1},
      {"copies dropped on several threads at once",
       [](ValueRelease& t) {
         // Declared outside the inner block so that the threads can outlive the original wrapper,
         // whose own share goes at the end of that block.
         std::vector<std::thread> threads;
         {
           const QFont font = t.madeFont();
           // Each thread owns a share through its capture and takes one more in `last`. The final
           // share may therefore go on any of the eight threads or on the test's own.
           for (int i = 0; i < 8; ++i) threads.emplace_back([copy = font] { const QFont last = copy; });
         }
         // Without the joins the count could be read while a thread still holds a share, and
         // destroying a joinable std::thread would end the program.
         for (std::thread& thread : threads) thread.join();
       },
       1},
      {"kept in the host",
       [](ValueRelease& t) {
         const QFont font = t.madeFont();
         const QFont copy = font;
         // Called on the copy only, yet `font` must not release either: being kept belongs to the
         // shared object, not to the one wrapper.
         EXPECT_EQ(copy.keepInHost().handle(), 9u);
       },
       0},
      {"destroyed by hand, then dropped",
       [](ValueRelease& t) {
         const QFont font = t.madeFont();
         const QFont copy = font;
         // This call sends the single release expected; neither wrapper adds a second when it is
         // dropped.
         font.destroy();
       },
       1},
      {"answered by a getter",
       [](ValueRelease& t) {
         const QLabel label(makeProxy<qt::QLabel>(8).object());
         t.host_.queueAnswers({kFont9});
         // The wrapper that font() returns is a temporary, so its release goes out at the end of
         // this statement.
         EXPECT_EQ(label.font().remoteHandle(), 9u);
       },
       1},
      {"wrapped from a bare proxy: not the program's to release",
       [](ValueRelease&) { const QFont font(makeProxy<qt::QFont>(9).object()); }, 0},
      {"a widget's wrapper: Qt's parent owns it",
       [](ValueRelease& t) {
         t.host_.queueAnswers({R"({"___className":"widgets.QLabel","___pointer":8})"});
         const QLabel label = QLabel::create("text");
         const QLabel copy = label;
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests of earlier cases stay in the list, so only those from this index on belong to the
    // case.
    const std::size_t before = host_.requests().size();
    c.run(*this);
    const std::vector<std::string> all = sent();
    std::size_t releases = 0;
    for (std::size_t i = before; i < all.size(); ++i) {
      if (all[i].find("\"Destroy") != std::string::npos) {
        ++releases;
        EXPECT_EQ(all[i], kRelease9);
      }
    }
    EXPECT_EQ(releases, c.releases);
  }
  // GoogleTest evaluates the streamed message only when the check fails, so err()[0] is not
  // reached while the list is empty.
  EXPECT_TRUE(console_.err().empty()) << console_.err()[0];
}

TEST_F(ValueRelease, InABatchTheReleaseComesAfterTheCallsThatUseTheObject) {
  const QLabel label(makeProxy<qt::QLabel>(8).object());
  // One answer for the whole batch: an array with an entry for each of its three messages, in
  // their order. The font answers the create, null the other two.
  host_.queueAnswers({"[" + std::string(kFont9) + ",null,null]"});
  {
    // The batch is sent when this object goes at the end of the block, which is why no request is
    // expected before that.
    const Batch batch;
    label.setFont(QFont::create("Serif"));  // the temporary goes before the batch is sent
    EXPECT_TRUE(host_.requests().empty());
  }
  // The font's handle is not known while the batch is being filled, so the later messages name it
  // as {"___answer":0}, the answer to message 0. The release must stand last, as SetFont still
  // refers to that font.
  EXPECT_EQ(sent(), std::vector<std::string>{
                        R"(/syncBatchIntoLocal [["","","gui.NewQFont2","","Serif",-1,-1,false],)"
                        R"(["",8,"widgets.QLabel","SetFont",{"___answer":0}],)"
                        R"(["",{"___answer":0},"gui.QFont","DestroyQFont"]])"});
  EXPECT_TRUE(console_.err().empty()) << console_.err()[0];
}

TEST_F(ValueRelease, AHandlersValueObjectIsReleasedInsideTheCallThatRanIt) {
  const QPushButton button(makeProxy<qt::QPushButton>(46).object());
  // The font is a temporary, so it is made and dropped within the handler.
  button.connectClicked([&](bool) { QFont::create(); });
  // Answers the click with a callback instead of a result: the handler for handle 46 has to run
  // and report back with ___return before click() gets its own answer.
  host_.queueAnswer(FakeAnswer(R"(["___block","[46,\"ConnectClicked\",false]"])"));
  host_.queueAnswers({kFont9, "null", "null"});  // the handler's create and release; the click's answer
  button.click();
  const std::vector<std::string> all = sent();
  // The request at index 0 is the one connectClicked sent. The other four are the click, the
  // handler's create and release, and the return.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[1], R"(/syncCallIntoLocal ["",46,"widgets.QPushButton","Click"])");
  EXPECT_EQ(all[2], R"(/syncCallIntoLocal ["","","gui.NewQFont",""])");
  // The release stands before ___return, so it was sent while the host was still waiting for the
  // handler.
  EXPECT_EQ(all[3], kRelease9);
  EXPECT_EQ(all[4], R"(/syncCallIntoLocal ["___return",""])");
  EXPECT_TRUE(console_.err().empty()) << console_.err()[0];
}

TEST_F(ValueRelease, ReleasesAfterTheHostHasEndedAreDroppedWithoutAWord) {
  std::size_t before = 0;
  {
    const QFont font = madeFont();
    // Taken after the create and before the drop, so a release sent by the font's destructor would
    // raise the count.
    before = host_.requests().size();
    // Has to come while the font is still held, since it is the drop at the end of the block that
    // must stay silent.
    stopValueReleases();  // as when the host's error stream ends
  }
  resumeValueReleases();
  // Compared after the resume, so this also shows that a dropped release is not sent later.
  EXPECT_EQ(host_.requests().size(), before);
  EXPECT_TRUE(console_.err().empty());
  EXPECT_TRUE(console_.out().empty());
  madeFont();
  EXPECT_EQ(releasesSent(), 1u) << "a new host gets its releases again";
}

// ---- Null wrappers ----------------------------------------------------------

TEST_F(ValueRelease, ADefaultWrapperIsNullAndItsMembersGiveUpWithOneLine) {
  const QLabel label;
  std::vector<QPushButton> buttons(3);  // made later, no std::optional needed
  EXPECT_FALSE(label);
  EXPECT_TRUE(label.isNullObject());
  EXPECT_TRUE(!buttons[2]);
  EXPECT_EQ(label.remoteClassName(), "");
  EXPECT_EQ(label.remoteHandle(), 0u);
  EXPECT_THROW(label.setText("x"), OperationAbandoned);
  EXPECT_THROW((void)label.text(), OperationAbandoned);
  EXPECT_THROW(buttons[0].connectClicked([](bool) {}), OperationAbandoned);
  // The missing receiver is noticed before anything is sent, so the host sees none of the three
  // calls.
  EXPECT_TRUE(host_.requests().empty());
  EXPECT_EQ(console_.err(), (std::vector<std::string>{"SetText called without a receiver",
                                                       "Text called without a receiver",
                                                       "ConnectClicked called without a receiver"}));
  buttons[1] = QPushButton(makeProxy<qt::QPushButton>(7).object());
  EXPECT_TRUE(buttons[1]);
}

// ---- Object parameters ------------------------------------------------------

TEST_F(ValueRelease, AWrapperInAValueIsItsObjectsRecordNotABool) {
  const QPushButton button(makeProxy<qt::QPushButton>(7).object());
  const QFont font = madeFont();
  // A wrapper can also be tested as a bool, so this checks that both the implicit conversion and
  // an explicit Value() pick the object's record instead.
  const Array values{button, Value(font), Value(QPushButton())};
  ASSERT_TRUE(values[0].is<ObjectProxy>());
  EXPECT_EQ(*values[0].as<ObjectProxy>(), button.remoteProxy());
  ASSERT_TRUE(values[1].is<ObjectProxy>());
  EXPECT_EQ(values[1].as<ObjectProxy>()->className(), "gui.QFont");
  ASSERT_TRUE(values[2].is<ObjectProxy>());  // a null wrapper's record, not false
  EXPECT_TRUE(values[2].as<ObjectProxy>()->isNull());
}

TEST_F(ValueRelease, AnObjectParameterTakesAWrapperAPointerATemporaryOrNullptr) {
  const QLabel label(makeProxy<qt::QLabel>(8).object());
  const QPushButton button(makeProxy<qt::QPushButton>(7).object());
  const QPushButton none;
  const std::string buddy7 = R"(/syncCallIntoLocal ["",8,"widgets.QLabel","SetBuddy",)"
                             R"({"___className":"widgets.QPushButton","___pointer":7}])";
  const std::string buddyNull = R"(/syncCallIntoLocal ["",8,"widgets.QLabel","SetBuddy",null])";
  struct Case {
    const char* name;
    std::function<void()> call;
    std::vector<std::string> sent;
    std::vector<std::string> answers = {};
  };
  const std::vector<Case> cases = {
      {"a wrapper", [&] { label.setBuddy(button); }, {buddy7}},
      {"a pointer", [&] { label.setBuddy(&button); }, {buddy7}},
      {"nullptr", [&] { label.setBuddy(nullptr); }, {buddyNull}},
      {"a null wrapper", [&] { label.setBuddy(none); }, {buddyNull}},
      {"a temporary",
       [&] { label.setBuddy(QPushButton::create("go")); },
       {R"(/syncCallIntoLocal ["","","widgets.NewQPushButton2","","go",null])", buddy7},
       {R"({"___className":"widgets.QPushButton","___pointer":7})"}},
      {"a base's parameter, given a derived wrapper", [&] { QLabel::create("t", label); },
       {R"(/syncCallIntoLocal ["","","widgets.NewQLabel2","","t",{"___className":"widgets.QLabel","___pointer":8},0])"},
       {R"({"___className":"widgets.QLabel","___pointer":10})"}},
      {"nullptr beside an overload that takes a text", [&] { QLabel::create(nullptr); },
       {R"(/syncCallIntoLocal ["","","widgets.NewQLabel","",null,0])"},
       {R"({"___className":"widgets.QLabel","___pointer":11})"}},
      {"a layout's parameter", [&] { QVBoxLayout::create(label); },
       {R"(/syncCallIntoLocal ["","","widgets.NewQVBoxLayout2","",{"___className":"widgets.QLabel","___pointer":8}])"},
       {R"({"___className":"widgets.QVBoxLayout","___pointer":12})"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.queueAnswers(c.answers);  // then null
    const std::size_t before = host_.requests().size();
    c.call();
    const std::vector<std::string> all = sent();
    // The whole tail is compared, so an extra message, such as a release of the temporary button,
    // would fail the case too.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.sent);
  }
  EXPECT_TRUE(console_.err().empty()) << console_.err()[0];
}

}  // namespace
}  // namespace vorn
