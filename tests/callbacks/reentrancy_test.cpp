// Nested callbacks: a callable that calls the host while it runs has further
// callables run inside that call, on the same thread.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/toolkit_call.h"
#include "transport/call_host.h"
#include "callbacks/callback_registry.h"
#include "support/fake_host_link.h"

namespace vorn {
namespace {

using test::FakeHostLink;

TEST(NestedCallbackTest, ACallableCallingTheHostServesTheNextBlockRequestInline) {
  FakeHostLink host;
  host.queueAnswers({
      R"(["___block","[8001,\"Outer\"]"])",  // answer to Start
      R"(["___block","[8002,\"Inner\"]"])",  // answer to the outer callable's own call
      "2",                                   // answer to the inner callable's ReturnMessage
      "3",                                   // answer to the outer callable's ReturnMessage
  });
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::string> order;
  bool innerOnCaller = false;
  registerCallable(8001, "Outer", makeCallable([&]() -> Value {
                     order.push_back("outer begins");
                     Value inner = callHost(Array{"", std::uint64_t{8001}, "widgets.QDialog", "Exec"});
                     order.push_back("outer ends");
                     return inner;  // the 2 that the host answered
                   }));
  registerCallable(8002, "Inner", makeCallable([&] {
                     innerOnCaller = std::this_thread::get_id() == caller;
                     order.push_back("inner");
                   }));

  EXPECT_EQ(callHost(Array{"", "", "Start", ""}), Value(3.0));

  EXPECT_EQ(order, (std::vector<std::string>{"outer begins", "inner", "outer ends"}));
  EXPECT_TRUE(innerOnCaller);
  EXPECT_EQ(host.bodiesTo("/syncCallIntoLocal"), (std::vector<std::string>{R"(["","","Start",""])",
                                              R"(["",8001,"widgets.QDialog","Exec"])",
                                              R"(["___return",""])",
                                              R"(["___return","2"])"}));
  EXPECT_EQ(host.requests().size(), 4u) << "every post went to syncCallIntoLocal";
}

}  // namespace
}  // namespace vorn
