// Any bodies posted to "syncCallIntoLocal", served by the host's own call
// router in process on Qt's offscreen platform.
//
// An input holds up to eight bodies separated by NUL bytes (a NUL is never
// part of a JSON text), served one after the other against a fresh router,
// so that sequences such as "make a button, connect it, click it" are
// reachable. A body that begins with "batch:" is served as what follows it
// posted to "syncBatchIntoLocal". A client thread plays the server thread's part: it hands each
// body to the GUI thread, waits for the answer on the call's channel, and
// answers every BlockRequest with ["___return",""], as the program does for a
// callable without result. The GUI thread runs events meanwhile; a dialog
// left in "Exec" is rejected after a moment so its call is answered. Every
// body must be answered within ten seconds (else the input counts as a hang),
// and every answer must be JSON. After the input every window is deleted.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <deque>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/console_sink.h"
#include "vorn/console.h"
#include "host/call_router.h"
#include "host/routing/call_trace.h"
#include "host/server/reply_channel.h"

namespace {

using vorn::uihost::CallRouter;
using vorn::uihost::ReplyChannel;
using vorn::uihost::ReplyChannelPtr;

constexpr std::size_t kMaxBodies = 8;
constexpr int kRejectDialogsAfterMs = 10;
constexpr int kHangAfterMs = 10000;

[[noreturn]] void fail() { __builtin_trap(); }

QApplication* application = nullptr;

bool isBlockRequest(const nlohmann::json& answer) {
  return answer.is_array() && answer.size() == 2 && answer[0] == "___block" && answer[1].is_string();
}

// Hands `body` to the GUI thread, as the host's server thread does.
void dispatch(CallRouter& router, std::string body, ReplyChannelPtr channel) {
  QMetaObject::invokeMethod(
      application,
      [&router, body = std::move(body), channel = std::move(channel)]() mutable {
        constexpr std::string_view kBatchPrefix = "batch:";
        if (std::string_view(body).substr(0, kBatchPrefix.size()) == kBatchPrefix) {
          router.serveBatch(body.substr(kBatchPrefix.size()), std::move(channel));
        } else {
          router.serve(body, std::move(channel));
        }
      },
      Qt::QueuedConnection);
}

// The answers awaited by the client thread, as a connection awaits them.
// Shared with the channels, which the host may drop later than the call ends.
class AwaitedAnswer {
 public:
  ReplyChannelPtr channel() {
    return std::make_shared<ReplyChannel>([state = state_](std::string text) {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->texts.push_back(std::move(text));
      state->answered.notify_all();
    });
  }
  std::string wait() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->answered.wait(lock, [this] { return !state_->texts.empty(); });
    std::string text = std::move(state_->texts.front());
    state_->texts.pop_front();
    return text;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable answered;
    std::deque<std::string> texts;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The client's side of one call, on a thread of its own: post, wait, and
// answer BlockRequests until the final answer.
void callFromClient(CallRouter& router, std::string body, std::atomic<bool>& done) {
  AwaitedAnswer awaited;
  dispatch(router, std::move(body), awaited.channel());
  for (;;) {
    const std::string answer = awaited.wait();
    nlohmann::json decoded = nlohmann::json::parse(answer, nullptr, false);
    if (decoded.is_discarded() && !answer.empty()) fail();  // the host answered something not JSON
    if (!isBlockRequest(decoded)) break;
    dispatch(router, R"(["___return",""])", awaited.channel());
  }
  done = true;
}

void rejectOpenDialogs() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
      dialog->reject();
    }
  }
}

// One long-lived client thread: starting a thread per body costs more than
// serving most bodies.
class ClientThread {
 public:
  ClientThread() : thread_([this] { run(); }) {}

  // Starts the call of `body` on the client thread.
  void start(CallRouter& router, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    router_ = &router;
    body_ = std::move(body);
    pending_ = true;
    done_ = false;
    wake_.notify_one();
  }
  bool done() const { return done_; }

 private:
  [[noreturn]] void run() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return pending_; });
      pending_ = false;
      CallRouter& router = *router_;
      std::string body = std::move(body_);
      lock.unlock();
      callFromClient(router, std::move(body), done_);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  CallRouter* router_ = nullptr;
  std::string body_;
  bool pending_ = false;
  std::atomic<bool> done_{true};
  std::thread thread_;  // last: starts once the members above exist
};

void serveOne(ClientThread& client, CallRouter& router, std::string body) {
  client.start(router, std::move(body));
  QElapsedTimer clock;
  clock.start();
  // A timer, not the loop below, closes dialogs: a call may run a modal loop
  // of Qt's own (the generic path offers QDialog::exec as "Exec2"), inside
  // which only timers and events get a turn.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&clock] {
    if (clock.elapsed() > kRejectDialogsAfterMs) rejectOpenDialogs();
    if (clock.elapsed() > kHangAfterMs) fail();
  });
  closer.start(kRejectDialogsAfterMs);
  while (!client.done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (clock.elapsed() > kHangAfterMs) fail();
  }
}

void deleteAllWindows() {
  // A window deletes its child windows (a dialog of a main window) with it.
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) windows.emplace_back(widget);
  for (QPointer<QWidget>& window : windows) delete window.data();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  vorn::seams::setConsoleSink([](vorn::Stream, std::string_view) {});
  application = new QApplication(*argc, *argv);  // lives for the whole run
  QApplication::setQuitOnLastWindowClosed(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> bodies;
  while (bodies.size() < kMaxBodies) {
    const std::size_t nul = input.find('\0');
    bodies.emplace_back(input.substr(0, nul));
    if (nul == std::string_view::npos) break;
    input.remove_prefix(nul + 1);
  }
  {
    CallRouter router{vorn::uihost::CallTrace()};
    static ClientThread* client = new ClientThread;  // runs until the fuzzer exits
    for (std::string& body : bodies) serveOne(*client, router, std::move(body));
    deleteAllWindows();
  }
  return 0;
}
