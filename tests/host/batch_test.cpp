// Batches on the real host: many call messages in one request on
// /syncBatchIntoLocal, performed in order and answered with the array of
// their answers; {"___answer": n} stands for an earlier message's answer.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <string>

#include "host_session.h"

namespace vorn::test {
namespace {

const std::string W = "widgets.QMainWindow";
const std::string L = "widgets.QLabel";
const std::string B = "widgets.QPushButton";
const std::string D = "widgets.QDialog";

// Messages of a batch are counted from 0. The double braces matter: they give the object
// {"___answer": n}, where a single pair would give the array ["___answer", n].
json answerOf(std::size_t index) { return {{"___answer", index}}; }

/// Posts `batch` to /syncBatchIntoLocal and parses the answer (a string
/// holding what was not JSON).
json callBatch(const json& batch) {
  // A missing reply becomes a string, which cannot equal the arrays the tests expect, so the
  // comparison fails with a readable text.
  auto reply = postToPort8000("/syncBatchIntoLocal", batch.dump());
  if (!reply) return "<no answer>";
  json parsed = json::parse(reply->body, nullptr, false);
  return parsed.is_discarded() ? json(reply->body) : parsed;
}

/// The payload a BlockRequest carries, decoded; null when `answer` is none.
json blockedPayload(const json& answer) {
  // The shape is checked in full because a batch's final answer is an array as well and may also
  // have two elements, such as [null,1].
  if (!answer.is_array() || answer.size() != 2 || answer[0] != "___block" || !answer[1].is_string()) {
    return nullptr;
  }
  // The payload is JSON text inside a JSON string, hence a second parse.
  return json::parse(answer[1].get<std::string>(), nullptr, false);
}

class BatchTest : public HostSessionTest {
 protected:
  void SetUp() override {
    HostSessionTest::SetUp();
    window = objectOf(call(staticCall("widgets.NewQMainWindow", {nullptr, 0})), W);
    // The text "before" is what later checks look for to prove that a refused batch changed
    // nothing.
    label = objectOf(call(staticCall("widgets.NewQLabel2", {"before", reference(window, W), 0})), L);
  }

  /// The lines the host wrote since `from`, once it fell quiet.
  std::vector<std::string> linesSince(std::size_t from) {
    // The host's line can arrive after the HTTP answer, so this gives the first one up to two
    // seconds before the output is left to settle.
    host->waitForErrorLine(from, [](const std::string&) { return true; }, std::chrono::seconds(2));
    return host->settledErrorLinesFrom(from, std::chrono::milliseconds(150));
  }

  std::uint64_t window = 0, label = 0;
};

// The batch is first written with handle 0 for receivers that do not exist yet; their places are
// filled in afterwards. Message 8 keeps the real handle of the label made in SetUp, which shows
// that both kinds of receiver mix.
TEST_F(BatchTest, PerformsMessagesInOrderAndAnswersEachWithReferencesToEarlierAnswers) {
  const json batch = json::array({
      staticCall("widgets.NewQWidget", {nullptr, 0}),
      staticCall("widgets.NewQVBoxLayout"),
      staticCall("widgets.NewQLabel2", {"first", nullptr, 0}),
      methodCall(0, "widgets.QVBoxLayout", "AddWidget", {answerOf(2), 0, 0}),
      methodCall(0, "widgets.QWidget", "SetLayout", {answerOf(1)}),
      methodCall(0, L, "SetText", {"second"}),
      methodCall(0, L, "SetText", {"third"}),
      methodCall(0, L, "Text"),
      methodCall(label, L, "Text"),
      methodCall(0, "widgets.QWidget", "SetWindowTitle", {"batched"}),
  });
  // Receivers that refer to earlier answers.
  json withReceivers = batch;
  // Element 1 of a call message is the receiver's handle; a reference put there stands for the
  // object that the earlier message made.
  withReceivers[3][1] = answerOf(1);
  withReceivers[4][1] = answerOf(0);
  withReceivers[5][1] = answerOf(2);
  withReceivers[6][1] = answerOf(2);
  withReceivers[7][1] = answerOf(2);
  withReceivers[9][1] = answerOf(0);

  const json answers = callBatch(withReceivers);
  ASSERT_TRUE(answers.is_array()) << answers.dump();
  ASSERT_EQ(answers.size(), withReceivers.size());
  const auto widget = objectOf(answers[0], "widgets.QWidget");
  const auto layout = objectOf(answers[1], "widgets.QVBoxLayout");
  const auto made = objectOf(answers[2], L);
  EXPECT_NE(widget, layout);
  EXPECT_NE(layout, made);
  for (std::size_t i : {3, 4, 5, 6, 9}) EXPECT_EQ(answers[i], nullptr) << i;
  EXPECT_EQ(answers[7], "third") << "the later SetText came after the earlier one";
  EXPECT_EQ(answers[8], "before");

  // What the batch made is there for single calls afterwards.
  EXPECT_EQ(call(methodCall(made, L, "Text")), "third");
  EXPECT_EQ(call(methodCall(widget, "widgets.QWidget", "WindowTitle")), "batched");
  EXPECT_EQ(call(methodCall(layout, "widgets.QVBoxLayout", "Count")), 1);
  // The label was made without a parent. That it now has one shows that AddWidget and SetLayout
  // worked on the very objects made in the same batch.
  EXPECT_EQ(call(methodCall(made, L, "ParentWidget")), reference(widget, "widgets.QWidget"));

  // A number answered earlier serves as an argument too; an empty batch answers [].
  const json numbers = callBatch(json::array({methodCall(label, L, "SetIndent", {7}), methodCall(label, L, "Indent"),
                                              methodCall(label, L, "SetMargin", {answerOf(1)}),
                                              methodCall(label, L, "Margin")}));
  // Message 1 answers 7, message 2 passes that on as the margin, and message 3 reads it back.
  EXPECT_EQ(numbers, json::array({nullptr, 7, nullptr, 7}));
  EXPECT_EQ(callBatch(json::array()), json::array());
}

// One batch is spread over three requests here: the batch itself ends in the first BlockRequest,
// the first return message is answered with the second one, and the last return message receives
// the array of answers.
TEST_F(BatchTest, ACallbackInsideABatchIsNestedLikeASingleCallsAndTheBatchGoesOn) {
  const auto button = objectOf(call(staticCall("widgets.NewQPushButton2", {"Click", reference(window, W)})), B);
  ASSERT_EQ(call(methodCall(button, B, "ConnectClicked", {"___REMOTE_CALLBACK___"})), nullptr);

  auto pending = std::async(std::launch::async, [&] {
    return callBatch(json::array({methodCall(label, L, "SetText", {"in batch"}), methodCall(button, B, "Click"),
                                  methodCall(label, L, "Text"), methodCall(button, B, "Click"),
                                  methodCall(label, L, "Text")}));
  });
  // The click answers the batch's request with a BlockRequest.
  const json first = pending.get();
  // The payload names the button, the connecting method and the signal's argument, the unchecked
  // state of a plain button.
  EXPECT_EQ(blockedPayload(first), json({button, "ConnectClicked", false})) << first.dump();

  // The handler's own calls are served while the batch waits...
  EXPECT_EQ(call(methodCall(label, L, "Text")), "in batch");
  // Set between message 1 and message 2, so the batch's next Text call must read it.
  EXPECT_EQ(call(methodCall(label, L, "SetText", {"from handler"})), nullptr);
  // ...and its ReturnMessage carries the batch on, to the second click.
  const json second = call(json::array({"___return", ""}));
  EXPECT_EQ(blockedPayload(second), json({button, "ConnectClicked", false})) << second.dump();
  EXPECT_EQ(call(methodCall(label, L, "SetText", {"from second handler"})), nullptr);
  const json answers = call(json::array({"___return", ""}));
  // Elements 2 and 4 hold the handlers' texts, which proves that each Text call waited until the
  // click before it had been handled. Both clicks answer null.
  EXPECT_EQ(answers, json::array({nullptr, nullptr, "from handler", nullptr, "from second handler"}));
}

// The whole batch has to be checked before its first message is performed. Wherever a sound
// SetText precedes the faulty message, performing messages while checking would leave "changed" in
// the label.
TEST_F(BatchTest, RefusesAMalformedBatchWithOneLineAndPerformsNoneOfIt) {
  const json setText = methodCall(label, L, "SetText", {"changed"});
  const json makeLabel = staticCall("widgets.NewQLabel2", {"x", nullptr, 0});
  struct Case {
    std::string body;
    std::string reason;
  };
  // A reference must be an object with the one key and a number that is not negative, so -1, "0"
  // and an extra key are each refused. It may point only backwards, not at its own message, and is
  // found inside a nested array too. In the class name's place it is refused even when it points
  // to an earlier message.
  const Case cases[] = {
      {"not json", "not valid JSON"},
      {"{}", "must be an array"},
      {json::array({setText, "SetText"}).dump(), "message 1: the message is not a call message"},
      {json::array({setText, json::array({"", ""})}).dump(), "message 1: the message is not a call message"},
      {json::array({setText, json::array({"___return", ""})}).dump(), "message 1: a return message"},
      {json::array({setText, json::array({"", "", "", ""})}).dump(), "message 1: the operation name is empty"},
      {json::array({setText, methodCall(label, L, "SetText", {answerOf(1)})}).dump(),
       "message 1 refers to message 1, which does not come before it"},
      {json::array({methodCall(label, L, "SetText", {json::array({answerOf(1)})}), makeLabel}).dump(),
       "message 0 refers to message 1, which does not come before it"},
      {json::array({setText, makeLabel, json::array({"", answerOf(2), L, "Show"})}).dump(),
       "message 2 refers to message 2"},
      {json::array({setText, methodCall(label, L, "SetText", {json{{"___answer", -1}}})}).dump(),
       "message 1: a reference must be"},
      {json::array({setText, methodCall(label, L, "SetText", {json{{"___answer", "0"}}})}).dump(),
       "message 1: a reference must be"},
      {json::array({setText, methodCall(label, L, "SetText", {json{{"___answer", 0}, {"x", 1}}})}).dump(),
       "message 1: a reference must be"},
      {json::array({setText, json::array({"", "", answerOf(0), ""})}).dump(),
       "message 1: a reference stands only for a receiver or an argument"},
  };
  for (const Case& refused : cases) {
    const auto before = host->settledErrorLineCount();
    auto reply = postToPort8000("/syncBatchIntoLocal", refused.body);
    ASSERT_TRUE(reply.has_value()) << refused.body;
    // A refused batch is still answered, with a plain null in place of an array.
    EXPECT_EQ(reply->body, "null") << refused.body;
    const auto lines = linesSince(before);
    ASSERT_EQ(lines.size(), 1u) << refused.body;
    EXPECT_EQ(lines[0].rfind("uihost: batch refused: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(refused.reason), std::string::npos) << lines[0];
    EXPECT_EQ(call(methodCall(label, L, "Text")), "before") << "nothing of " << refused.body << " was performed";
  }

  // Over the body cap: 413, one line, and nothing performed.
  std::string huge = json::array({setText}).dump();
  // Blanks before the closing bracket keep the body valid JSON, so its size is the only reason
  // left to refuse it: 16777216 blanks plus the message itself are over the cap.
  huge.insert(huge.size() - 1, std::string(16u * 1024 * 1024, ' '));
  const auto before = host->settledErrorLineCount();
  auto reply = postToPort8000("/syncBatchIntoLocal", huge);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 413);
  const auto lines = linesSince(before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "uihost: batch refused: the body is over 16777216 bytes");
  EXPECT_EQ(call(methodCall(label, L, "Text")), "before");
}

// Unlike a malformed batch, a message that fails while being performed does not stop the others.
// The failure spreads only to the messages that refer to it.
TEST_F(BatchTest, AMessageRefusedWhilePerformingAnswersNullAndWhatRefersToItIsRefusedToo) {
  const auto before = host->settledErrorLineCount();
  const json answers = callBatch(json::array({
      methodCall(999999, L, "SetText", {"lost"}),                       // 0: unknown handle
      json::array({"", answerOf(0), L, "SetText", "never"}),            // 1: receiver failed
      methodCall(label, L, "SetText", {answerOf(0)}),                   // 2: argument failed
      methodCall(label, L, "SetText", {"after"}),                       // 3: unaffected
      json::array({"", answerOf(3), L, "SetText", "no object"}),        // 4: receiver is null
      staticCall("widgets.NewQLabel2", {"x", nullptr, 0}),              // 5
      methodCall(label, L, "SetBuddy", {answerOf(5)}),                  // 6
      methodCall(label, L, "Text"),                                     // 7
  }));
  ASSERT_TRUE(answers.is_array()) << answers.dump();
  ASSERT_EQ(answers.size(), 8u);
  // Null has two meanings here: messages 0, 1, 2 and 4 were refused, while 3 and 6 were performed
  // and have no result. The four error lines below tell them apart.
  for (std::size_t i : {0, 1, 2, 3, 4, 6}) EXPECT_EQ(answers[i], nullptr) << i;
  const auto made = objectOf(answers[5], L);
  EXPECT_EQ(answers[7], "after");
  EXPECT_EQ(call(methodCall(label, L, "Buddy")), reference(made, "widgets.QWidget"));

  const auto lines = linesSince(before);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("batch message 0: SetText on widgets.QLabel 999999: unknown handle"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("batch message 1: refers to message 0, which failed"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("batch message 2: refers to message 0, which failed"), std::string::npos) << lines[2];
  // Message 3 succeeded, so the reason is not "which failed": its null answer simply names no
  // object to call.
  EXPECT_NE(lines[3].find("batch message 4: the receiver refers to an answer that is not an object"),
            std::string::npos)
      << lines[3];
}

TEST_F(BatchTest, OnlyTheLastMessageMayAnswerLaterAndTheBatchsAnswerThenWaitsForIt) {
  const auto dialog = objectOf(call(staticCall("widgets.NewQDialog", {reference(window, W), 0})), D);
  ASSERT_EQ(call(methodCall(window, W, "Show")), nullptr);

  // Not last: refused before the dialog is shown, and the batch goes on.
  const json early = callBatch(json::array({methodCall(dialog, D, "Exec"), methodCall(label, L, "SetText", {"on"})}));
  // Both answers are null whether or not Exec was performed, so the dialog's visibility has to be
  // asked for separately.
  EXPECT_EQ(early, json::array({nullptr, nullptr}));
  EXPECT_EQ(call(methodCall(dialog, D, "IsVisible")), false);
  EXPECT_EQ(call(methodCall(label, L, "Text")), "on");

  // Last: the batch is answered when the dialog finishes.
  auto pending = std::async(std::launch::async, [&] {
    return callBatch(json::array({methodCall(dialog, D, "SetWindowTitle", {"asked"}), methodCall(dialog, D, "Exec")}));
  });
  // The batch's request stays open while the dialog runs and reports nothing, so this thread polls
  // for the dialog. The deadline keeps the loop finite if it never appears.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (call(methodCall(dialog, D, "IsVisible")) != true && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The dialog is visible and the request still has no answer, so the wait must run out.
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
      << "the batch waits for its Exec";
  EXPECT_EQ(call(methodCall(dialog, D, "Accept")), nullptr);
  // The title call gives null and Exec gives 1, the result Qt uses for an accepted dialog.
  EXPECT_EQ(pending.get(), json::array({nullptr, 1}));
}

}  // namespace
}  // namespace vorn::test
