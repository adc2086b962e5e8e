// A scripted stand-in for uihost, for tests that run the real program.
//
// It serves the call protocol on 127.0.0.1:8000 from its working directory:
// - answers the constructors and methods the application uses with fresh
//   handles of the right result classes ("null" for operations without one);
// - "Exec" answers 1 once "Accept" has arrived for the same dialog;
// - keeps each label's text (from "widgets.NewQLabel2" and "SetText"):
//   "Text" answers it, "SizeHint" answers [8 px a character less 16, 17]
//   for it ("Clicked: 0" needs 64); "ContentsMargins" answers [9,9,9,9];
// - records every request in arrival order, and every answer, in
//   ./fake-host-requests as tab-separated lines
//     REQ <seq> <ms since start> <endpoint> <body>   and   ANS <seq> <answer>;
// - writes ./fake-host-probe: its argument count, whether stdin is at end of
//   input, where stdout points, whether any fd besides 2 is its stderr pipe,
//   and its pid;
// - follows ./fake-host-script, one rule per line ("#" starts a comment):
//     on <trigger> <action> [text]
//   trigger: "start", or <key>[#n] for the n-th request (default 1; "#*" for
//   every one) whose key is the static operation ("widgets.NewQLabel2"), the
//   method ("Exec"), "___return", the endpoint name for callback results
//   ("syncCallIntoRemoteResponse"), or "callbackResult" for a result on either
//   callback endpoint;
//   action: stderr <line> | stdout <line> | answer <json> | block <payload>
//           | delay <ms> | exit <status> [<ms>, default 300]
//           | signal <number> [<ms>, default 300] (ends itself by that signal)
//           | listen_after <ms> (trigger "start" only: listens that late)
// - logs, after each REQ line, "AUTH <seq> <verdict>": whether the request's
//   Authorization header "matches" "Bearer " and its UIHOST_TOKEN, "differs",
//   is "missing", or there is "no token" to compare with;
// - writes in ./fake-host-probe the form of its UIHOST_TOKEN (never the token).
//   In texts, {<key>#<n>} stands for the handle answered to that request.
// It exits on its own after 60 s in any case.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/standin_host/call_answers.h"
#include "support/standin_host/inherited_streams.h"
#include "support/standin_host/launch_token.h"
#include "support/standin_host/port8000_server.h"
#include "support/standin_host/timed_exits.h"
#include "support/standin_host/whole_writes.h"

namespace {

namespace standin = vorn::standin;
using nlohmann::json;

struct Rule {
  std::string key;  // "start" or a request key
  int occurrence = 1;  // 0: every occurrence
  std::string action;
  std::string text;
};

std::vector<Rule> rules;
std::mutex stateMutex;  // guards everything below
std::condition_variable accepted;
std::map<std::string, int> keyCounts;
std::map<std::string, std::uint64_t> answeredHandles;  // "key#n" -> handle
std::set<std::uint64_t> acceptedDialogs;
std::vector<std::uint64_t> blockedExecs;  // dialogs whose Exec was answered with a block
std::map<std::uint64_t, std::string> labelTexts;  // label handle -> the text it shows
standin::HandleCounter handles;
int nextSeq = 0;
standin::RequestLog* requestLog = nullptr;  // ./fake-host-requests
const auto startTime = std::chrono::steady_clock::now();

void logLine(const std::string& line) { requestLog->write(line); }  // stateMutex held

// Exits with `status` after `delayMs`, its EXIT record written last.
void exitLater(int status, int delayMs) {
  standin::exitAfter(std::chrono::milliseconds(delayMs), status, [status] {
    std::lock_guard<std::mutex> lock(stateMutex);
    logLine("EXIT\t" + std::to_string(status));
  });
}

// Ends itself by `signal` after `delayMs`, its SIGNAL record written last.
void signalLater(int signal, int delayMs) {
  standin::raiseAfter(std::chrono::milliseconds(delayMs), signal, [signal] {
    std::lock_guard<std::mutex> lock(stateMutex);
    logLine("SIGNAL\t" + std::to_string(signal));
  });
}

// Replaces each {key#n} with the handle answered to that request (0 when
// there is none yet). stateMutex held.
std::string substitute(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t open = text.find('{', at);
    std::size_t close = open == std::string::npos ? open : text.find('}', open);
    std::string inner = close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
    std::size_t hash = inner.rfind('#');
    bool placeholder = hash != std::string::npos && hash > 0 && hash + 1 < inner.size() &&
                       inner.find_first_not_of("0123456789", hash + 1) == std::string::npos &&
                       inner.find_first_of("{\" \t") == std::string::npos;
    if (!placeholder) {
      std::size_t upto = open == std::string::npos ? text.size() : open + 1;
      out.append(text, at, upto - at);
      at = upto;
      continue;
    }
    out.append(text, at, open - at);
    auto found = answeredHandles.find(inner);
    out += found == answeredHandles.end() ? std::string("0") : std::to_string(found->second);
    at = close + 1;
  }
  return out;
}

std::vector<Rule> readScript() {
  std::vector<Rule> parsed;
  std::ifstream in("fake-host-script");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string on, trigger;
    Rule rule;
    words >> on >> trigger >> rule.action;
    if (on != "on" || rule.action.empty()) continue;
    std::getline(words >> std::ws, rule.text);
    auto hash = trigger.rfind('#');
    rule.key = trigger.substr(0, hash);
    if (hash != std::string::npos) {
      std::string n = trigger.substr(hash + 1);
      rule.occurrence = n == "*" ? 0 : std::stoi(n);
    }
    parsed.push_back(rule);
  }
  return parsed;
}

// Blocks until `dialog` has been accepted (or 20 s have passed). Gives "1" or "0".
std::string waitForAccept(std::unique_lock<std::mutex>& lock, std::uint64_t dialog) {
  bool done = accepted.wait_for(lock, std::chrono::seconds(20),
                                [dialog] { return acceptedDialogs.count(dialog) > 0; });
  return done ? "1" : "0";
}

void serve(const std::string& endpoint, const std::string& body, const std::string& authorization,
           std::string& answer) {
  json message = json::parse(body, nullptr, false);
  std::unique_lock<std::mutex> lock(stateMutex);
  const int seq = nextSeq++;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - startTime)
                      .count();
  logLine("REQ\t" + std::to_string(seq) + "\t" + std::to_string(ms) + "\t" + endpoint + "\t" + body);
  logLine("AUTH\t" + std::to_string(seq) + "\t" + standin::authorizationVerdict(authorization));
  const std::string key = standin::requestKey(endpoint, message);
  const int occurrence = ++keyCounts[key];
  const std::string id = key + "#" + std::to_string(occurrence);
  // Callback results on either endpoint also count under one shared key.
  const bool isCallbackResult = endpoint != "syncCallIntoLocal";
  const int resultOccurrence = isCallbackResult ? ++keyCounts["callbackResult"] : 0;
  auto matches = [&](const Rule& rule) {
    auto hit = [&](int n) { return rule.occurrence == 0 || rule.occurrence == n; };
    return (rule.key == key && hit(occurrence)) ||
           (isCallbackResult && rule.key == "callbackResult" && hit(resultOccurrence));
  };

  // The default answer; a fresh handle is known before any rule runs.
  enum class Then { Answer, Exec, Return } then = Then::Answer;
  answer = endpoint == "syncCallIntoLocal" ? "null" : "";
  std::uint64_t receiver = message.is_array() && message.size() > 1 && message[1].is_number_unsigned()
                               ? message[1].get<std::uint64_t>()
                               : 0;
  const std::string resultClass = standin::resultClassOf(key);
  auto textArgument = [&message](std::size_t at) {
    return message.size() > at && message[at].is_string() ? message[at].get<std::string>() : std::string();
  };
  if (!resultClass.empty()) {
    const std::uint64_t handle = handles.take();
    answeredHandles[id] = handle;
    answer = standin::objectReference(resultClass, handle);
    if (key == "widgets.NewQLabel2") labelTexts[handle] = textArgument(4);
  } else if (key == "SetText") {
    labelTexts[receiver] = textArgument(4);
  } else if (key == "Text") {
    answer = json(labelTexts[receiver]).dump();
  } else if (key == "SizeHint") {
    const auto width = static_cast<long>(8 * labelTexts[receiver].size()) - 16;
    answer = json::array({width, 17}).dump();
  } else if (key == "ContentsMargins") {
    answer = "[9,9,9,9]";
  } else if (key == "Exec") {
    then = Then::Exec;
  } else if (key == "___return") {
    then = Then::Return;
  } else if (key == "Accept") {
    acceptedDialogs.insert(receiver);
    accepted.notify_all();
  }

  int delayMs = 0;
  for (const Rule& rule : rules) {
    if (!matches(rule)) continue;
    std::string text = substitute(rule.text);
    if (rule.action == "stderr") {
      standin::writeStderrLine(text);
    } else if (rule.action == "stdout") {
      std::printf("%s\n", text.c_str());
      std::fflush(stdout);
    } else if (rule.action == "answer") {
      answer = text;
      then = Then::Answer;
    } else if (rule.action == "block") {
      answer = json::array({"___block", text}).dump();
      if (then == Then::Exec) blockedExecs.push_back(receiver);
      then = Then::Answer;
    } else if (rule.action == "delay") {
      delayMs = std::stoi(text);
    } else if (rule.action == "exit") {
      std::istringstream args(text);
      int status = 0, ms = 300;
      args >> status >> ms;
      exitLater(status, ms);
    } else if (rule.action == "signal") {
      std::istringstream args(text);
      int signal = 0, ms = 300;
      args >> signal >> ms;
      signalLater(signal, ms);
    }
  }

  if (then == Then::Exec) {
    answer = waitForAccept(lock, receiver);
  } else if (then == Then::Return) {
    if (blockedExecs.empty()) {
      answer = "null";
    } else {
      std::uint64_t dialog = blockedExecs.back();
      blockedExecs.pop_back();
      answer = waitForAccept(lock, dialog);
    }
  }
  if (delayMs > 0) {
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    lock.lock();
  }
  logLine("ANS\t" + std::to_string(seq) + "\t" + answer);
}

void writeProbe(int argc) {
  std::ofstream probe("fake-host-probe");
  probe << "argc=" << argc << "\n"
        << "stdin=" << standin::stdinState() << "\n"
        << "stdout=" << standin::linkOf("/proc/self/fd/1") << "\n"
        << "stderr-leaked=" << (standin::stderrPipeLeaked() ? "yes" : "no") << "\n"
        << "pid=" << getpid() << "\n"
        << "token=" << standin::tokenForm() << "\n";
}

}  // namespace

int main(int argc, char** /*argv*/) {
  // Never destroyed: threads that end the host log their record to the last.
  requestLog = new standin::RequestLog("fake-host-requests");
  if (!requestLog->ok()) return 2;
  writeProbe(argc);
  rules = readScript();
  exitLater(0, 60000);  // never outlive a test run

  int listenAfterMs = 0;
  for (const Rule& rule : rules) {
    if (rule.key != "start") continue;
    if (rule.action == "listen_after") listenAfterMs = std::stoi(rule.text);
    if (rule.action == "stderr") standin::writeStderrLine(rule.text);
    if (rule.action == "stdout") std::printf("%s\n", rule.text.c_str());
    if (rule.action == "exit") {
      std::istringstream args(rule.text);
      int status = 0, ms = 0;
      args >> status >> ms;
      exitLater(status, ms);
    }
  }
  std::fflush(stdout);

  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server.Post(R"(/(\w+))", [](const httplib::Request& request, httplib::Response& response) {
    std::string answer;
    serve(request.matches[1].str(), request.body, request.get_header_value("Authorization"), answer);
    response.set_content(answer, "text/plain");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(listenAfterMs));
  return standin::servePort8000(server, "scripted host");
}
