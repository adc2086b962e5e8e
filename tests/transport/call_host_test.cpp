// callHost: the messages it posts, how answers are read, and the BlockRequest
// loop with its ReturnMessages.
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/toolkit_call.h"
#include "transport/call_host.h"
#include "transport/post_to_host.h"
#include "protocol/proxy_registry.h"
#include "support/console_capture.h"
#include "support/fake_host.h"
#include "support/fake_host_link.h"
#include "support/loopback.h"

namespace vorn {
namespace {

using test::ConsoleCapture;
using test::FakeAnswer;
using test::FakeHost;

// Builds the proxy a test expects from its wire name. An unknown name fails the test but still
// returns an empty proxy, because ASSERT cannot be used in a function that returns a value.
ObjectProxy proxyOf(std::string_view wireName, std::uint64_t handle) {
  const ProxyKind* kind = findProxyKind(wireName);
  EXPECT_NE(kind, nullptr) << wireName;
  return kind ? kind->makeProxy(handle) : ObjectProxy();
}

// A runner that records the payloads it serves and answers each with the
// next of `results`.
struct RecordingRunner {
  std::vector<std::string> payloads;
  std::vector<std::string> results;
  // The returned function holds `this`, so the RecordingRunner must stay in place for as long as
  // the call may use it.
  CallbackRunner runner() {
    return [this](const std::string& payload) {
      payloads.push_back(payload);
      // The payload is already stored, so the size less one is its index. With one result, the
      // second payload finds 2 <= 1 false and gets an empty text.
      return payloads.size() <= results.size() ? results[payloads.size() - 1] : std::string();
    };
  }
};

// Gives each test its own HTTP host, with the client pointed at it before the body runs. Tests
// queue the answers first, since callHost does not return until it has been answered.
class CallHostTest : public ::testing::Test {
 protected:
  void SetUp() override { host.pointClientHere(); }

  // Also checks the path of each request, so a test that compares bodies has checked the endpoint
  // as well.
  std::vector<std::string> postedBodies() const {
    std::vector<std::string> bodies;
    for (const auto& r : host.requests()) {
      EXPECT_EQ(r.path, "/syncCallIntoLocal");
      bodies.push_back(r.body);
    }
    return bodies;
  }

  FakeHost host;
};

TEST_F(CallHostTest, PostsTheMessagesOfTheWorkedExamples) {
  struct Case {
    Array message;
    std::string body;
  };
  // The expected texts fix how each kind of argument is written: an empty proxy as null, a filled
  // one as an object with class and pointer, an Enum as its bare number.
  const std::vector<Case> cases = {
      {{"", "", "widgets.NewQLabel2", "", "Clicked: 0", ObjectProxy(), std::int32_t{0}},
       R"(["","","widgets.NewQLabel2","","Clicked: 0",null,0])"},
      {{"", "", "core.QCoreApplication_Instance", ""},
       R"(["","","core.QCoreApplication_Instance",""])"},
      {{"", std::uint64_t{4200112}, "widgets.QMainWindow", "SetCentralWidget",
        proxyOf("widgets.QWidget", 4200368)},
       R"(["",4200112,"widgets.QMainWindow","SetCentralWidget",{"___className":"widgets.QWidget","___pointer":4200368}])"},
      {{"", std::uint64_t{4200112}, "widgets.QMainWindow", "SetWindowTitle", "Vorn Qt Example"},
       R"(["",4200112,"widgets.QMainWindow","SetWindowTitle","Vorn Qt Example"])"},
      {{"", std::uint64_t{4200368}, "widgets.QLabel", "SetAlignment", Enum{132}},
       R"(["",4200368,"widgets.QLabel","SetAlignment",132])"},
  };
  for (const Case& c : cases) {
    // One answer is queued for each call, which keeps queue and calls in step.
    host.queueAnswer(FakeAnswer{"null"});
    EXPECT_TRUE(callHost(c.message).isNothing());
  }
  const auto bodies = postedBodies();
  // Stops here on a mismatch, because the loop below indexes both lists by the same count.
  ASSERT_EQ(bodies.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(bodies[i], cases[i].body);
}

TEST_F(CallHostTest, ReadsEachAnswerAsOneResult) {
  struct Case {
    FakeAnswer answer;
    Value expected;
  };
  // An answer must be one complete JSON value: "5 6" and "[1" give nothing, while blanks around
  // 3.5 are accepted. An array is a BlockRequest when it has exactly two elements, the exact name
  // "___block" and a text; the near misses here come back as plain arrays. A status of 500 does
  // not keep the body from being read.
  const std::vector<Case> cases = {
      {{"7", 500}, 7.0},
      {{""}, Value()},
      {{"null"}, Value()},
      {{"5 6"}, Value()},
      {{"[1"}, Value()},
      {{" 3.5 "}, 3.5},
      {{"[]"}, Array{}},
      {{R"(["___block"])"}, Array{"___block"}},
      {{R"(["___block","p","q"])"}, Array{"___block", "p", "q"}},
      {{R"(["___Block","p"])"}, Array{"___Block", "p"}},
      // A second element that is not a text makes it no BlockRequest.
      {{R"(["___block",5])"}, Array{"___block", 5.0}},
      {{R"({"___className":"widgets.QLabel","___pointer":4200368})"},
       proxyOf("widgets.QLabel", 4200368)},
  };
  for (const Case& c : cases) {
    host.queueAnswer(c.answer);
    RecordingRunner runner;
    // The form with a link and a runner, so that an answer wrongly taken for a BlockRequest would
    // show up in `payloads`.
    EXPECT_EQ(callHost(httpHostLink(), Array{"", "", "core.QCoreApplication_Instance", ""}, runner.runner()),
              c.expected)
        << "answer: " << c.answer.body;
    EXPECT_TRUE(runner.payloads.empty()) << "answer: " << c.answer.body;
  }
  EXPECT_EQ(host.requests().size(), cases.size());  // no ReturnMessage was sent
}

TEST_F(CallHostTest, ARefusedCallGivesNothingWhateverItsBody) {
  ConsoleCapture console;
  // Both bodies are the same valid value, so the difference in result comes from the status: 503
  // discards it and 500 does not.
  host.queueAnswer(FakeAnswer{"7", 503});
  host.queueAnswer(FakeAnswer{"7", 500});
  EXPECT_TRUE(callHost(Array{"", "", "core.QCoreApplication_Instance", ""}).isNothing());
  EXPECT_EQ(callHost(Array{"", "", "core.QCoreApplication_Instance", ""}), Value(7.0));
  // One line for two calls: the 503 is reported with the message that was posted, and the 500
  // prints nothing.
  EXPECT_EQ(console.out(), std::vector<std::string>{R"(httpRequest error: ["","","core.QCoreApplication_Instance",""])"
                                                    " -> HTTP 503 Service Unavailable"});
}

TEST_F(CallHostTest, ABlockRequestIsServedAndAnsweredWithAReturnMessage) {
  // The payload is JSON text inside a JSON string, so it is escaped here, and the runner gets it
  // with that one layer removed. The second answer, "1", replies to the ReturnMessage and becomes
  // the result of Exec.
  host.queueAnswers({R"(["___block","[7,\"ConnectClicked\",false]"])", "1"});
  RecordingRunner runner;
  EXPECT_EQ(callHost(httpHostLink(), Array{"", std::uint64_t{4200112}, "widgets.QDialog", "Exec"}, runner.runner()),
            Value(1.0));
  EXPECT_EQ(runner.payloads, std::vector<std::string>{R"([7,"ConnectClicked",false])"});
  EXPECT_EQ(postedBodies(), (std::vector<std::string>{R"(["",4200112,"widgets.QDialog","Exec"])",
                                                      R"(["___return",""])"}));
}

TEST_F(CallHostTest, TheCallablesResultTravelsAsTextInTheReturnMessage) {
  host.queueAnswers({R"(["___block","[1,\"k\"]"])", "2"});
  RecordingRunner runner;
  // Object text as a callable would return it. It must reach the host as a string with its quotes
  // escaped, not as a nested object.
  runner.results = {R"({"___className":"widgets.QLabel","___pointer":4200368})"};
  EXPECT_EQ(callHost(httpHostLink(), Array{"", "", "op", ""}, runner.runner()), Value(2.0));
  const auto bodies = postedBodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[1],
            R"(["___return","{\"___className\":\"widgets.QLabel\",\"___pointer\":4200368}"])");
}

TEST_F(CallHostTest, TwoBlockRequestsInARowRunTwoCallablesInTurn) {
  // The answer to the first ReturnMessage is itself a BlockRequest, so the loop goes round again:
  // op, serve "first", return "10", serve "second", return "", and then 3 ends it.
  host.queueAnswers({R"(["___block","[1,\"first\"]"])", R"(["___block","[2,\"second\"]"])", "3"});
  RecordingRunner runner;
  runner.results = {"10", ""};
  EXPECT_EQ(callHost(httpHostLink(), Array{"", "", "op", ""}, runner.runner()), Value(3.0));
  EXPECT_EQ(runner.payloads,
            (std::vector<std::string>{R"([1,"first"])", R"([2,"second"])"}));
  EXPECT_EQ(postedBodies(), (std::vector<std::string>{R"(["","","op",""])",
                                                      R"(["___return","10"])",
                                                      R"(["___return",""])"}));
}

TEST_F(CallHostTest, ACallableMayCallTheHostInsideTheCall) {
  // Exec is answered with a BlockRequest whose callable sends Accept; the
  // answer to the ReturnMessage is the result of Exec.
  host.queueAnswers({R"(["___block","[9,\"ConnectClicked\",false]"])", "null", "1"});
  const Array accept{"", std::uint64_t{4200112}, "widgets.QDialog", "Accept"};
  // Compared inside the runner to show that callables run on the thread that called callHost.
  const std::thread::id caller = std::this_thread::get_id();
  bool ranOnCaller = false;
  CallbackRunner runner = [&](const std::string&) {
    ranOnCaller = std::this_thread::get_id() == caller;
    // The nested call takes the second queued answer, "null", before the outer call posts its
    // ReturnMessage. The order of posts checked below is therefore Exec, Accept, ___return.
    EXPECT_TRUE(callHost(httpHostLink(), accept, [](const std::string&) { return std::string(); }).isNothing());
    return std::string();
  };
  EXPECT_EQ(callHost(httpHostLink(), Array{"", std::uint64_t{4200112}, "widgets.QDialog", "Exec"}, runner),
            Value(1.0));
  EXPECT_TRUE(ranOnCaller);
  EXPECT_EQ(postedBodies(), (std::vector<std::string>{R"(["",4200112,"widgets.QDialog","Exec"])",
                                                      R"(["",4200112,"widgets.QDialog","Accept"])",
                                                      R"(["___return",""])"}));
}

TEST_F(CallHostTest, AnUnwritableMessageIsPostedWithAnEmptyBody) {
  ConsoleCapture console;
  host.queueAnswer(FakeAnswer{"null"});
  // JSON has no form for NaN, so the message cannot be written. The post is still made, with an
  // empty body, and nothing is printed about it.
  const Array message{"", "", "op", "", std::numeric_limits<double>::quiet_NaN()};
  EXPECT_TRUE(callHost(message).isNothing());
  EXPECT_EQ(postedBodies(), std::vector<std::string>{""});
  EXPECT_TRUE(console.out().empty());
  EXPECT_TRUE(console.err().empty());
}

TEST(CallHostLinkTest, EveryPostOfACallAndItsReturnMessagesGoesThroughTheGivenLink) {
  FakeHost http;  // would see whatever went over HTTP instead
  http.pointClientHere();
  test::FakeHostLink link;
  // Two answers for each of the two calls. The single call gets a BlockRequest and then 1; the
  // batch gets a BlockRequest and then the array of its two results.
  link.queueAnswers({R"(["___block","[7,\"ConnectClicked\",false]"])", "1",
                     R"(["___block","[8,\"ConnectTriggered\",true]"])", "[null,2]"});
  RecordingRunner runner;
  runner.results = {"r1", "r2"};

  EXPECT_EQ(callHost(link, Array{"", std::uint64_t{4200112}, "widgets.QDialog", "Exec"}, runner.runner()),
            Value(1.0));
  EXPECT_EQ(callHostBatch(link, R"([["","","a",""],["","","b",""]])", runner.runner()),
            (Value(Array{Value(), 2.0})));

  EXPECT_EQ(runner.payloads, (std::vector<std::string>{R"([7,"ConnectClicked",false])",
                                                       R"([8,"ConnectTriggered",true])"}));
  std::vector<std::string> posts;
  // Path and body are joined so that one comparison covers both. The batch goes to its own
  // endpoint, but the ReturnMessage it leads to goes to /syncCallIntoLocal like that of a single
  // call.
  for (const auto& request : link.requests()) posts.push_back(request.path + " " + request.body);
  EXPECT_EQ(posts, (std::vector<std::string>{R"(/syncCallIntoLocal ["",4200112,"widgets.QDialog","Exec"])",
                                             R"(/syncCallIntoLocal ["___return","r1"])",
                                             R"(/syncBatchIntoLocal [["","","a",""],["","","b",""]])",
                                             R"(/syncCallIntoLocal ["___return","r2"])"}));
  // The client does point at this host, so an empty record shows that no post went round the given
  // link.
  EXPECT_TRUE(http.requests().empty());
}

TEST(CallHostFailureTest, NothingListeningPrintsTheMessageAndGivesNothing) {
  ConsoleCapture console;
  // A port without a listener makes the connection itself fail, so there is no HTTP status to
  // report.
  seams::setHostBaseUrl("http://127.0.0.1:" + std::to_string(test::unusedLoopbackPort()) +
                          "/");
  EXPECT_TRUE(callHost(Array{"", "", "core.QCoreApplication_Instance", ""}).isNothing());
  const auto out = console.out();
  ASSERT_EQ(out.size(), 1u);
  // rfind from position 0 tests for a beginning. What follows the arrow is the reason for the
  // failure, and its wording is left open.
  EXPECT_EQ(out[0].rfind(R"(httpRequest error: ["","","core.QCoreApplication_Instance",""] -> )", 0),
            0u)
      << out[0];
}

}  // namespace
}  // namespace vorn
