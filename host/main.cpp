// uihost: the GUI host. Owns every widget, runs Qt 5 Widgets, and serves the
// remote call protocol on 127.0.0.1:8000 until its last window closes or
// its program is gone.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "vorn/console.h"
#include "host/call_router.h"
#include "host/routing/call_trace.h"
#include "host/server/host_http_server.h"
#include "host/routing/host_log.h"
#include "host/server/launch_token.h"
#include "host/process/file_open_guard.h"
#include "host/process/process_limits.h"
#include "host/process/stderr_hangup.h"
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
  capDataMemory();
  endOnUncaughtException(reportError);
  if (!launch.problem.empty()) {
    reportError(launch.problem);
    return 1;
  }

  // The port is taken before Qt starts, so that a host that cannot serve
  // ends at once with nothing of Qt to tear down. Connections wait in the
  // listen backlog until the GUI thread's loop serves them. Each call is
  // performed where its request was read: on the GUI thread, in the same
  // turn of its loop.
  std::unique_ptr<CallRouter> router;
  const bool hasToken = launch.token.has_value();
  HostHttpServer server(RequestGate{std::move(launch.token), kPort},
                        [&router](std::string body, ReplyChannelPtr channel) {
                          router->serve(body, std::move(channel));
                        },
                        [&router](std::string body, ReplyChannelPtr channel) {
                          router->serveBatch(body, std::move(channel));
                        });
  if (const std::string failure = server.bind(kPort); !failure.empty()) {
    vorn::printErr("uihost: cannot listen on 127.0.0.1:" + std::to_string(kPort) + ": " + failure);
    return 1;
  }
  if (!hasToken) reportError("no UIHOST_TOKEN set: serving any local process without a token");

  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(true);
  // The trace file is the host's own, checked by its own rules.
  CallTrace trace = CallTrace::fromEnvironment();
  // From here on, what the GUI thread opens is checked: Qt's start-up has
  // loaded its plugins and fonts; every later file comes from a message.
  guardFileOpensOnThisThread(reportError);
  router = std::make_unique<CallRouter>(std::move(trace));
  if (const std::string failure = server.start(); !failure.empty()) {
    reportError("cannot start the server: " + failure);
    return 1;
  }
  // Nested loops (a modal dialog, a call waiting for its return) activate
  // it too, so connections are served from inside them.
  QSocketNotifier serving(server.readinessDescriptor(), QSocketNotifier::Read);
  QObject::connect(&serving, &QSocketNotifier::activated, [&server] { server.serveReady(); });
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   [&server] { server.serveQueuedWork(); });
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
