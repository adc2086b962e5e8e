// The host's HTTP server with a stand-in for the GUI thread: answers given
// later and from another thread reach their connections, a pending answer
// blocks nobody else, answers already given are written out at the end, and
// an answer that nobody gives is null rather than a hang.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "uihost/server/host_http_server.h"

namespace vorn::uihost {
namespace {

using namespace std::chrono_literals;

/// The GUI thread's part: takes each body with its channel, in order.
class StandInGui {
 public:
  void take(std::string body, ReplyChannelPtr channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({std::move(body), std::move(channel)});
    arrived_.notify_all();
  }
  /// The next call within 10 s; an empty channel when none came.
  std::pair<std::string, ReplyChannelPtr> next() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!arrived_.wait_for(lock, 10s, [this] { return !calls_.empty(); })) return {};
    auto call = std::move(calls_.front());
    calls_.pop_front();
    return call;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::pair<std::string, ReplyChannelPtr>> calls_;
};

class HostHttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server.bind(0), "");
    ASSERT_EQ(server.start(), "");
  }

  std::unique_ptr<httplib::Client> client() {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", server.port());
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);  // as the program's libcurl does
    c->set_read_timeout(10, 0);
    c->set_default_headers({{"Authorization", "Bearer " + kToken}});
    return c;
  }

  const std::string kToken = std::string(64, 'c');
  StandInGui gui;
  HostHttpServer server{RequestGate{kToken, 0},
                        [this](std::string body, ReplyChannelPtr channel) { gui.take(std::move(body), std::move(channel)); }};
};

TEST_F(HostHttpServerTest, APendingAnswerHoldsOnlyItsOwnConnection) {
  auto waiting = std::async(std::launch::async, [&] { return client()->Post("/syncCallIntoLocal", "first", "text"); });
  auto [firstBody, first] = gui.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(firstBody, "first");

  // While the first waits, a second connection is served.
  auto other = client();
  auto second = std::async(std::launch::async, [&] { return other->Post("/syncCallIntoLocal", "second", "text"); });
  auto [secondBody, secondChannel] = gui.next();
  ASSERT_TRUE(secondChannel);
  std::thread([channel = secondChannel] { channel->answer("2"); }).join();
  auto secondReply = second.get();
  ASSERT_TRUE(secondReply);
  EXPECT_EQ(secondReply->body, "2");
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout) << "the first still waits";

  first->answer("1");
  first->answer("ignored");  // only the first answer counts
  auto firstReply = waiting.get();
  ASSERT_TRUE(firstReply);
  EXPECT_EQ(firstReply->status, 200);
  EXPECT_EQ(firstReply->body, "1");
  EXPECT_EQ(firstReply->get_header_value("Content-Type"), "application/json");
}

TEST_F(HostHttpServerTest, ManyClientsAtOnceEachGetTheirOwnAnswer) {
  std::thread answering([&] {
    for (int i = 0; i < 8 * 100; ++i) {
      auto [body, channel] = gui.next();
      if (!channel) return;
      channel->answer("[" + body + "]");
    }
  });
  std::vector<std::future<int>> clients;
  for (int t = 0; t < 8; ++t) {
    clients.push_back(std::async(std::launch::async, [&, t] {
      auto c = client();
      int right = 0;
      for (int i = 0; i < 100; ++i) {
        const std::string body = std::to_string(t) + "." + std::to_string(i);
        auto reply = c->Post("/syncCallIntoLocal", body, "text");
        if (reply && reply->body == "[" + body + "]") ++right;
      }
      return right;
    }));
  }
  for (auto& c : clients) EXPECT_EQ(c.get(), 100);
  answering.join();
}

TEST_F(HostHttpServerTest, ADroppedChannelAnswersNull) {
  auto waiting = std::async(std::launch::async, [&] { return client()->Post("/syncCallIntoLocal", "x", "text"); });
  {
    auto [body, channel] = gui.next();
    ASSERT_TRUE(channel);
  }  // dropped unanswered
  auto reply = waiting.get();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "null");
}

TEST_F(HostHttpServerTest, CallbackResultsAreTakenWithoutTheGuiThread) {
  for (const char* path : {"/syncCallIntoRemoteResponse", "/asyncCallIntoRemoteResponse"}) {
    auto reply = client()->Post(path, "", "text");
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "");
  }
  EXPECT_EQ(client()->Post("/elsewhere", "", "text")->status, 404);
  EXPECT_EQ(client()->Get("/syncCallIntoLocal")->status, 405);
}

TEST_F(HostHttpServerTest, FinishWritesOutAnswersAlreadyGiven) {
  auto waiting = std::async(std::launch::async, [&] { return client()->Post("/syncCallIntoLocal", "x", "text"); });
  auto [body, channel] = gui.next();
  ASSERT_TRUE(channel);
  channel->answer("last");
  server.finish(2000);
  auto reply = waiting.get();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "last");
}

}  // namespace
}  // namespace vorn::uihost
