// uihost: the GUI host. Owns every widget, runs Qt 5 Widgets, and serves the
// remote call protocol on 127.0.0.1:8000 until its last window closes.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "vorn/console.h"
#include "uihost/call_inbox.h"
#include "uihost/call_router.h"
#include "uihost/call_trace.h"
#include "uihost/host_http_server.h"
#include "uihost/host_log.h"

namespace {
constexpr int kPort = 8000;
}

int main(int argc, char** argv) {
  using namespace vorn::uihost;
  installQtMessageHandler();

  // The port is taken before Qt starts, so that a host that cannot serve
  // ends at once with nothing of Qt to tear down. Connections wait in the
  // listen backlog until the accept loop runs, after the QApplication exists.
  std::unique_ptr<CallInbox> inbox;
  HostHttpServer server([&inbox](std::string body, ReplyChannelPtr channel) {
    inbox->push(std::move(body), std::move(channel));
  });
  if (const std::string failure = server.bind(kPort); !failure.empty()) {
    vorn::printErr("uihost: cannot listen on 127.0.0.1:" + std::to_string(kPort) + ": " + failure);
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(true);
  CallRouter router(CallTrace::fromEnvironment());
  // Every Qt and object-table step happens on the GUI thread.
  inbox = std::make_unique<CallInbox>([&router](const std::string& body, ReplyChannelPtr channel) {
    router.serve(body, std::move(channel));
  });
  if (!inbox->valid()) {
    vorn::printErr("uihost: cannot make the call queue's wake-up descriptor");
    return 1;
  }
  std::thread listener([&server] { server.run(); });

  const int status = app.exec();

  // Requests may still be pending (an Exec, a call waiting for its return);
  // their threads would block a normal exit, so the process ends here once
  // the answers already given have been written.
  server.stop();
  listener.join();
  server.drainAnswers(500);
  std::fflush(nullptr);
  _exit(status);
}
