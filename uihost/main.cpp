// uihost: the GUI host. Owns every widget, runs Qt 5 Widgets, and serves the
// remote call protocol on 127.0.0.1:8000 until its last window closes or
// its program is gone.
#include <QApplication>
#include <QMetaObject>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "vorn/console.h"
#include "uihost/routing/call_inbox.h"
#include "uihost/routing/call_router.h"
#include "uihost/routing/call_trace.h"
#include "uihost/server/host_http_server.h"
#include "uihost/routing/host_log.h"
#include "uihost/server/launch_token.h"
#include "uihost/process/process_limits.h"
#include "uihost/process/stderr_hangup.h"
#include "protocol/protocol_constants.h"

namespace {
constexpr int kPort = vorn::protocol::kHostPort;
/// How long answers already given may take to be written out at the end.
constexpr int kDrainMillis = 500;
}  // namespace

int main(int argc, char** argv) {
  using namespace vorn::uihost;
  // First, while no thread runs: the environment is not thread-safe.
  LaunchToken launch = takeLaunchToken();
  installQtMessageHandler();
  ignoreBrokenPipes();
  raiseOpenFileLimit();
  if (!launch.problem.empty()) {
    reportError(launch.problem);
    return 1;
  }

  // The port is taken before Qt starts, so that a host that cannot serve
  // ends at once with nothing of Qt to tear down. Connections wait in the
  // listen backlog until the I/O threads run, after the QApplication exists.
  std::unique_ptr<CallInbox> inbox;
  const bool hasToken = launch.token.has_value();
  HostHttpServer server(RequestGate{std::move(launch.token), kPort},
                        [&inbox](std::string body, ReplyChannelPtr channel) {
                          inbox->push(std::move(body), std::move(channel));
                        },
                        [&inbox](std::string body, ReplyChannelPtr channel) {
                          inbox->push(std::move(body), std::move(channel), RequestForm::Batch);
                        });
  if (const std::string failure = server.bind(kPort); !failure.empty()) {
    vorn::printErr("uihost: cannot listen on 127.0.0.1:" + std::to_string(kPort) + ": " + failure);
    return 1;
  }
  if (!hasToken) reportError("no UIHOST_TOKEN set: serving any local process without a token");

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(true);
  CallRouter router(CallTrace::fromEnvironment());
  // Every Qt and object-table step happens on the GUI thread.
  inbox = std::make_unique<CallInbox>([&router](const std::string& body, ReplyChannelPtr channel, RequestForm form) {
    if (form == RequestForm::Batch) {
      router.serveBatch(body, std::move(channel));
    } else {
      router.serve(body, std::move(channel));
    }
  });
  if (!inbox->valid()) {
    vorn::printErr("uihost: cannot make the call queue's wake-up descriptor");
    return 1;
  }
  if (const std::string failure = server.start(); !failure.empty()) {
    reportError("cannot start the server thread: " + failure);
    return 1;
  }
  const std::string unwatched = watchStderrHangUp([&app] {
    QMetaObject::invokeMethod(&app, [] {
      QApplication::closeAllWindows();
      QCoreApplication::exit(0);
    }, Qt::QueuedConnection);
  });
  if (!unwatched.empty()) reportError("cannot watch standard error for the program's end: " + unwatched);

  const int status = app.exec();

  // Requests may still be pending (an Exec, a call waiting for its return);
  // the process ends here once the answers already given have been written.
  // Nothing is destroyed: pending channels still point into the server.
  server.finish(kDrainMillis);
  std::fflush(nullptr);
  _exit(status);
}
