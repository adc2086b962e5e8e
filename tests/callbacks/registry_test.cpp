// The CallbackRegistry, callback keys and callHostAndRegister.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "callbacks/callback_registry.h"
#include "protocol/protocol_constants.h"
#include "toolkit/connect_call.h"
#include "support/console_capture.h"
#include "support/fake_host_link.h"

namespace vorn {
namespace {

using test::ConsoleCapture;
using test::FakeAnswer;
using test::FakeHostLink;

// What a callable found under (handle, key) gives when run without arguments.
Value resultOf(std::uint64_t handle, std::string_view key) {
  // Two different texts keep the failures apart: "none" when nothing is registered, "nothing" when
  // a callable ran but gave no value.
  std::shared_ptr<const Callable> callable = findCallable(handle, key);
  if (!callable) return Value("none");
  std::vector<Value> args;
  return callable->invoke(args).value_or(Value("nothing"));
}

// A callable that takes no arguments and returns `n`, so a test can tell from the result which
// registration it found.
Callable giving(int n) {
  return makeCallable([n] { return n; });
}

TEST(CallbackRegistryTest, ASecondCallableUnderTheSameKeyReplacesTheFirst) {
  // The registry is shared by the whole program, so each test takes handles of its own and needs
  // no clean-up.
  registerCallable(5001, "ConnectClicked", giving(1));
  registerCallable(5001, "ConnectClicked", giving(2));
  EXPECT_EQ(resultOf(5001, "ConnectClicked"), Value(std::int32_t{2}));
}

TEST(CallbackRegistryTest, AnotherKeyUnderTheSameHandleKeepsBoth) {
  registerCallable(5002, "ConnectClicked", giving(1));
  registerCallable(5002, "ConnectTriggered", giving(2));
  EXPECT_EQ(resultOf(5002, "ConnectClicked"), Value(std::int32_t{1}));
  EXPECT_EQ(resultOf(5002, "ConnectTriggered"), Value(std::int32_t{2}));
  EXPECT_EQ(resultOf(5003, "ConnectClicked"), Value("none"));
  // Keys are compared with their case.
  EXPECT_EQ(resultOf(5002, "connectclicked"), Value("none"));
}

TEST(CallbackRegistryTest, AFoundCallableStaysUsableAfterItIsReplaced) {
  registerCallable(5004, "k", giving(1));
  // The lookup shares ownership, so replacing the entry can't destroy a callable that somebody is
  // about to run. `held` still gives 1 while a new lookup gives 2.
  std::shared_ptr<const Callable> held = findCallable(5004, "k");
  ASSERT_TRUE(held);
  registerCallable(5004, "k", giving(2));
  std::vector<Value> args;
  EXPECT_EQ(held->invoke(args), Value(std::int32_t{1}));
  EXPECT_EQ(resultOf(5004, "k"), Value(std::int32_t{2}));
}

TEST(CallbackRegistryTest, RegistrationsAndLookupsFromManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::atomic<int> missing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &missing] {
      for (int i = 0; i < kRounds; ++i) {
        // All threads use the same handles, 6000 to 6199, but each has its own key, "k0" to "k7".
        // What a thread has just registered must be found at once, whatever the others add under
        // the same handle meanwhile.
        registerCallable(6000 + static_cast<std::uint64_t>(i), "k" + std::to_string(t), giving(i));
        if (resultOf(6000 + static_cast<std::uint64_t>(i), "k" + std::to_string(t)) !=
            Value(std::int32_t{i})) {
          // Failures are only counted here and checked once, after all threads have been joined.
          missing.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(missing.load(), 0);
}

TEST(CallbackKeyTest, TakesTheTextBetweenTheFirstAndSecondColon) {
  struct Case {
    const char* operation;
    const char* marker;
    const char* key;
  };
  // A marker without a colon gives the operation as key. With colons the operation plays no part:
  // "first:second:third" gives "second", and without a second colon the key runs to the end of the
  // marker.
  const Case cases[] = {
      {"ConnectClicked", "___REMOTE_CALLBACK___", "ConnectClicked"},
      {"ConnectTriggered", "___REMOTE_CALLBACK___", "ConnectTriggered"},
      {"ConnectClicked", "first:second:third", "second"},
      {"ConnectClicked", "first:second", "second"},
      {"ConnectClicked", "first:", ""},
      {"ConnectClicked", ":after", "after"},
      {"ConnectClicked", "::", ""},
      {"ConnectClicked", "", "ConnectClicked"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(protocol::callbackKey(c.operation, c.marker), c.key) << c.operation << " / " << c.marker;
  }
}

class CallHostAndRegisterTest : public ::testing::Test {
 protected:
  FakeHostLink host;
};

TEST_F(CallHostAndRegisterTest, RegistersUnderTheHandleAndKeyThenSendsTheMessage) {
  host.queueAnswer(FakeAnswer{"null"});
  bool seen = false;
  // Element 1 of the message is the handle, element 3 the operation and element 4 the marker. This
  // marker has no colon, so the key is the operation, "ConnectClicked".
  const Value answer = callHostAndRegister(
      Array{"", std::uint64_t{7001}, "widgets.QPushButton", "ConnectClicked",
            "___REMOTE_CALLBACK___"},
      makeCallable([&seen](bool) { seen = true; }));
  EXPECT_TRUE(answer.isNothing());
  const auto requests = host.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body,
            R"(["",7001,"widgets.QPushButton","ConnectClicked","___REMOTE_CALLBACK___"])");
  std::shared_ptr<const Callable> callable = findCallable(7001, "ConnectClicked");
  ASSERT_TRUE(callable);
  // The parameter list comes from the lambda's signature, which is how a later request's arguments
  // can be checked against it.
  ASSERT_EQ(callable->params.size(), 1u);
  EXPECT_EQ(callable->params[0].kind, ParamKind::Bool);
  std::vector<Value> args{true};
  callable->invoke(args);
  EXPECT_TRUE(seen);
}

TEST_F(CallHostAndRegisterTest, ABlockRequestAnsweringTheConnectRunsTheNewCallable) {
  // The host answers the connect message itself with a request for the callable being connected.
  // That works only because the callable is registered before the message is sent.
  host.queueAnswers({R"(["___block","[7002,\"ConnectTriggered\",true]"])", "null"});
  std::vector<bool> calls;
  callHostAndRegister(Array{"", std::uint64_t{7002}, "widgets.QAction", "ConnectTriggered",
                            "___REMOTE_CALLBACK___"},
                      makeCallable([&calls](bool checked) { calls.push_back(checked); }));
  EXPECT_EQ(calls, std::vector<bool>{true});
  const auto requests = host.requests();
  // The second request is the return message for the nested callback; "null" answers it and ends
  // the call.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body, R"(["___return",""])");
}

TEST_F(CallHostAndRegisterTest, AMessageWithoutHandleOrKeyRegistersNothingButIsSent) {
  ConsoleCapture console;
  host.queueAnswer(FakeAnswer{"null"});
  // The message has no number in the handle's place and stops before the marker. Registration is
  // skipped with a report, but the host still gets the message.
  callHostAndRegister(Array{"", "", "widgets.QPushButton", "ConnectClicked"},
                      makeCallable([](bool) {}));
  EXPECT_EQ(host.requests().size(), 1u);
  const auto err = console.err();
  ASSERT_EQ(err.size(), 1u);
  // rfind with position 0 tests only the start of the text, so this checks the prefix and leaves
  // the rest of the report open.
  EXPECT_EQ(err[0].rfind("callable not registered: ", 0), 0u) << err[0];
}

}  // namespace
}  // namespace vorn
