// A misbehaving stand-in for uihost, for the fault matrix. The program under
// test runs it as ./uihost; it serves the call protocol on 127.0.0.1:8000
// well enough for the start-up to go through ("SizeHint" answers [64,17],
// "Text" the text last set, "ContentsMargins" [9,9,9,9], so that the panel
// needs no widening), and misbehaves as
// ./fault-host-mode says, one "key=value" per line:
//   kill_at=<key>#<n>    SIGKILL itself when the n-th request of that key
//                        arrives, before answering it
//   delay_ms=<ms>        wait this long before every answer
//   garbage_for=<key>    answer every request of that key with bytes that are
//                        no JSON
//   huge_for=<key>       answer the first request of that key with a 2 GiB
//                        body, streamed with a declared length
//   close_each=1         close the connection after every answer
//   after_show=<what>    once "Show" is answered, on a thread of its own:
//                          open            one "sync:" trigger of "&Open"
//                          clicks:<n>      n "sync:" clicks of the button, in
//                                          one burst
//                          flood:<n>:<m>   n short lines, then m lines of
//                                          65,535 bytes, on standard error
//                          overlong:<kib>  one line of 65,536 bytes, then
//                                          <kib> KiB more in short lines
//   refuse_at=<key>#<n>:<status>  answer the n-th request of that key with
//                        that status (and the body "7"), as our host
//                        refuses a request
//   original_only=1      answer "SizeHint", "Text" and "ContentsMargins" with
//                        null, as a host that knows only the original
//                        operations does
//   exit_at=<key>#<n>    exit 0 shortly after answering that request
//   exit_after_results=<n>  exit 0 once n callback results have arrived
//   exit_after_show_ms=<ms> exit 0 this long after "Show" (after its
//                           after_show work is written)
// A request's key is its static operation ("widgets.NewQLabel2"), its method
// ("Exec"), "___return", or the endpoint for callback results.
// It records every request as "REQ\t<remote port>\t<endpoint>\t<body>" in
// ./fault-host-requests, its pid in ./fault-host-pid, and exits by itself
// after 60 s in any case.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/standin_host/call_answers.h"
#include "support/standin_host/port8000_server.h"
#include "support/standin_host/timed_exits.h"
#include "support/standin_host/whole_writes.h"

namespace {

namespace standin = vorn::standin;
using nlohmann::json;

std::map<std::string, std::string> settings;
std::mutex stateMutex;  // guards the counters, handles and the log
std::map<std::string, int> keyCounts;
std::map<std::string, std::uint64_t> handleByKey;  // first handle answered per key
standin::HandleCounter handles;
int callbackResults = 0;
std::string labelText = "Clicked: 0";  // the count label's, the one label that gets "SetText"
standin::RequestLog* requestLog = nullptr;  // ./fault-host-requests

std::string setting(const std::string& key) {
  auto found = settings.find(key);
  return found == settings.end() ? std::string() : found->second;
}

using standin::writeStderr;

void exitLater(int status, int ms) {
  standin::exitAfter(std::chrono::milliseconds(ms), status, [] { std::fflush(nullptr); });
}

// The work that after_show names; runs on a thread of its own.
void afterShow() {
  const std::string what = setting("after_show");
  std::uint64_t button = 0;
  std::uint64_t action = 0;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    button = handleByKey["widgets.NewQPushButton2"];
    action = handleByKey["AddAction"];
  }
  if (what == "open") {
    writeStderr("sync:[" + std::to_string(action) + ",\"ConnectTriggered\",false]\n");
  } else if (what.rfind("clicks:", 0) == 0) {
    const int n = std::stoi(what.substr(7));
    std::string burst;
    for (int i = 0; i < n; ++i) burst += "sync:[" + std::to_string(button) + ",\"ConnectClicked\",false]\n";
    writeStderr(burst);
  } else if (what.rfind("flood:", 0) == 0) {
    std::istringstream fields(what.substr(6));
    int shortLines = 0, longLines = 0;
    char colon = 0;
    fields >> shortLines >> colon >> longLines;
    std::string block;
    for (int i = 0; i < shortLines; ++i) {
      block += "flood line " + std::to_string(i) + "\n";
      if (block.size() > 60000) {
        writeStderr(block);
        block.clear();
      }
    }
    writeStderr(block);
    for (int i = 0; i < longLines; ++i) writeStderr(std::string(65535, 'L') + "\n");
  } else if (what.rfind("overlong:", 0) == 0) {
    const int kib = std::stoi(what.substr(9));
    writeStderr(std::string(65536, 'O') + "\n");
    const std::string kibOfLines = std::string(1023, 'a') + "\n";
    for (int i = 0; i < kib; ++i) writeStderr(kibOfLines);
    writeStderr("after the overlong line\n");
  }
  if (const std::string ms = setting("exit_after_show_ms"); !ms.empty()) exitLater(0, std::stoi(ms));
}

// Works out the answer for one request, following the mode. Gives "" and
// sets `huge` for the streamed answer; sets `status` for a refusal.
std::string serve(const httplib::Request& request, const std::string& endpoint, bool& huge, int& status) {
  const json message = json::parse(request.body, nullptr, false);
  std::string key;
  int occurrence = 0;
  std::string answer = endpoint == "syncCallIntoLocal" ? "null" : "";
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    requestLog->write("REQ\t" + std::to_string(request.remote_port) + "\t" + endpoint + "\t" + request.body);
    key = standin::requestKey(endpoint, message);
    occurrence = ++keyCounts[key];
    if (setting("kill_at") == key + "#" + std::to_string(occurrence)) {
      std::fflush(nullptr);
      ::kill(::getpid(), SIGKILL);
    }
    if (setting("exit_at") == key + "#" + std::to_string(occurrence)) exitLater(0, 300);
    if (const std::string resultClass = standin::resultClassOf(key); !resultClass.empty()) {
      const std::uint64_t handle = handles.take();
      handleByKey.try_emplace(key, handle);
      answer = standin::objectReference(resultClass, handle);
    } else if (key == "Exec") {
      answer = "1";
    } else if (setting("original_only") == "1") {
      // knows none of the fitting's operations: every other answer is null
    } else if (key == "SetText" && message.size() > 4 && message[4].is_string()) {
      labelText = message[4].get<std::string>();
    } else if (key == "Text") {
      answer = json(labelText).dump();
    } else if (key == "SizeHint") {
      answer = "[64,17]";
    } else if (key == "ContentsMargins") {
      answer = "[9,9,9,9]";
    }
    if (endpoint != "syncCallIntoLocal") {
      ++callbackResults;
      const std::string wanted = setting("exit_after_results");
      if (!wanted.empty() && callbackResults == std::stoi(wanted)) exitLater(0, 200);
    }
  }
  if (setting("garbage_for") == key) answer = std::string("\x00\xff<html>not json", 16);
  if (setting("huge_for") == key && occurrence == 1) huge = true;
  if (const std::string refusal = setting("refuse_at"); !refusal.empty()) {
    const std::string at = key + "#" + std::to_string(occurrence) + ":";
    if (refusal.rfind(at, 0) == 0) {
      status = std::stoi(refusal.substr(at.size()));
      answer = "7";
    }
  }
  if (key == "Show" && !setting("after_show").empty()) {
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      afterShow();
    }).detach();
  } else if (key == "Show") {
    if (const std::string ms = setting("exit_after_show_ms"); !ms.empty()) exitLater(0, std::stoi(ms));
  }
  if (const std::string ms = setting("delay_ms"); !ms.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(ms)));
  }
  return answer;
}

}  // namespace

int main() {
  // Never destroyed: serving threads write to it until the process ends.
  requestLog = new standin::RequestLog("fault-host-requests");
  if (!requestLog->ok()) return 2;
  std::ofstream("fault-host-pid") << ::getpid() << "\n";
  std::ifstream mode("fault-host-mode");
  for (std::string line; std::getline(mode, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) settings[line.substr(0, eq)] = line.substr(eq + 1);
  }
  exitLater(0, 60000);  // never outlive a test

  httplib::Server server;
  server.new_task_queue = standin::threadPerConnection;
  server.set_payload_max_length(64u * 1024 * 1024);
  if (setting("close_each") == "1") server.set_keep_alive_max_count(1);
  server.Post(R"(/(\w+))", [](const httplib::Request& request, httplib::Response& response) {
    bool huge = false;
    int status = 200;
    const std::string answer = serve(request, request.matches[1].str(), huge, status);
    if (!huge) {
      response.status = status;
      response.set_content(answer, "text/plain");
      return;
    }
    constexpr std::size_t kHugeBytes = std::size_t{2} << 30;  // 2 GiB
    response.set_content_provider(kHugeBytes, "text/plain",
                                  [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                    static const std::string chunk(1 << 16, '7');
                                    (void)offset;
                                    return sink.write(chunk.data(), std::min(length, chunk.size()));
                                  });
  });
  return standin::servePort8000(server, "fault host");
}
