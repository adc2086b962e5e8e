// The real program against the scripted host: the start-up sequence, clicks,
// dialogs, the host's standard streams and exit, and the ways the start-up can
// fail. Each run costs the host's three-second start time, so every test
// makes one run and checks several things about it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "program_sandbox.h"

namespace vorn::test {
namespace {

// Expands a message pattern: $n is the handle answered to calls[base + n],
// @n that answer's ObjectReference text, @M the main window's reference.
std::string expand(const std::string& pattern, const std::vector<HostRequest>& calls, std::size_t base,
                   const std::string& mainWindow = {}) {
  std::string out;
  for (std::size_t at = 0; at < pattern.size();) {
    const char c = pattern[at];
    if (c == '@' && at + 1 < pattern.size() && pattern[at + 1] == 'M') {
      out += mainWindow;
      at += 2;
      continue;
    }
    std::size_t digits = at + 1;
    while (digits < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[digits]))) ++digits;
    if ((c != '$' && c != '@') || digits == at + 1) {
      out += c;
      ++at;
      continue;
    }
    const std::size_t index = base + std::stoul(pattern.substr(at + 1, digits - at - 1));
    if (index < calls.size()) {
      out += c == '$' ? std::to_string(answeredHandle(calls[index])) : calls[index].answer.value_or("?");
    }
    at = digits;
  }
  return out;
}

// Steps 1 to 28 of the start-up: "$n"/"@n" name the answer to message n.
const std::vector<std::string> kStartupMessages = {
    R"(["","","core.QCoreApplication_Instance",""])",
    R"(["","","widgets.NewQMainWindow","",null,0])",
    R"(["",$1,"widgets.QMainWindow","SetWindowTitle","Vorn Qt Example"])",
    R"(["",$1,"widgets.QMainWindow","SetMinimumSize2",400,200])",
    R"(["","","widgets.NewQWidget","",null,0])",
    R"(["",$1,"widgets.QMainWindow","SetCentralWidget",@4])",
    R"(["","","widgets.NewQVBoxLayout",""])",
    R"(["",$1,"widgets.QMainWindow","MenuBar"])",
    R"(["",$7,"widgets.QMenuBar","AddMenu2","\u0026File"])",
    R"(["",$8,"widgets.QMenu","AddAction","\u0026Open"])",
    R"(["",$9,"widgets.QAction","ConnectTriggered","___REMOTE_CALLBACK___"])",
    R"(["","","widgets.NewQWidget","",null,0])",
    R"(["",$11,"widgets.QWidget","SetFixedHeight",200])",
    R"(["",$11,"widgets.QWidget","SetFixedWidth",100])",
    R"(["","","widgets.NewQVBoxLayout",""])",
    R"(["",$11,"widgets.QWidget","SetLayout",@14])",
    R"(["","","widgets.NewQWidget","",null,0])",
    R"(["","","widgets.NewQVBoxLayout",""])",
    R"(["","","widgets.NewQLabel2","","Clicked: 0",null,0])",
    R"(["","","widgets.NewQPushButton2","","Click Me!",null])",
    R"(["",$19,"widgets.QPushButton","ConnectClicked","___REMOTE_CALLBACK___"])",
    R"(["",$17,"widgets.QVBoxLayout","AddWidget",@19,0,132])",
    R"(["",$17,"widgets.QVBoxLayout","AddWidget",@18,0,132])",
    R"(["",$16,"widgets.QWidget","SetLayout",@17])",
    R"(["",$14,"widgets.QVBoxLayout","AddWidget",@16,0,132])",
    R"(["",$6,"widgets.QVBoxLayout","AddWidget",@11,0,132])",
    R"(["",$4,"widgets.QWidget","SetLayout",@6])",
    R"(["",$1,"widgets.QMainWindow","Show"])",
};

// After "Show", the panel is fitted to "Clicked: 0": the label's hint and
// text, then the margins of the panel's and the content's layouts; the
// scripted host's 64 + 36 is the panel's width, so no "SetFixedWidth".
const std::vector<std::string> kStartupFitMessages = {
    R"(["",$18,"widgets.QLabel","SizeHint"])",
    R"(["",$18,"widgets.QLabel","Text"])",
    R"(["",$14,"widgets.QVBoxLayout","ContentsMargins"])",
    R"(["",$17,"widgets.QVBoxLayout","ContentsMargins"])",
};

// messageBox's 21 messages with the three that make the message wrap across
// the dialog's width (the scripted host's margins are 9), and the open
// handler's "Exec"; @M is the main window.
const std::vector<std::string> kDialogMessages = {
    R"(["","","widgets.NewQDialog","",@M,0])",
    R"(["",$0,"widgets.QDialog","SetWindowTitle","Custom Message"])",
    R"(["",$0,"widgets.QDialog","SetFixedSize2",300,150])",
    R"(["","","widgets.NewQVBoxLayout",""])",
    R"(["","","widgets.NewQLabel","",null,0])",
    R"(["","","gui.NewQIcon5","",":/path/to/your/icon.png"])",
    R"(["",$5,"gui.QIcon","Pixmap2",64,64,0,1])",
    R"(["",$4,"widgets.QLabel","SetPixmap",@6])",
    R"(["",$4,"widgets.QLabel","SetAlignment",132])",
    R"(["",$3,"widgets.QVBoxLayout","AddWidget",@4,0,132])",
    R"(["","","widgets.NewQLabel2","","This is a custom, modern message box.",null,0])",
    R"(["",$10,"widgets.QLabel","SetAlignment",132])",
    R"(["",$10,"widgets.QLabel","SetStyleSheet","font-size: 16px; color: black;"])",
    R"(["",$10,"widgets.QLabel","SetWordWrap",true])",
    R"(["",$3,"widgets.QVBoxLayout","AddWidget",@10,0,132])",
    R"(["","","widgets.NewQHBoxLayout",""])",
    R"(["","","widgets.NewQPushButton2","","Close",null])",
    R"(["",$16,"widgets.QPushButton","SetStyleSheet","background-color: #3498db; color: white; padding: 4px 8px; border-radius: 4px;"])",
    R"(["",$16,"widgets.QPushButton","ConnectClicked","___REMOTE_CALLBACK___"])",
    R"(["",$15,"widgets.QHBoxLayout","AddWidget",@16,0,132])",
    R"(["",$3,"widgets.QVBoxLayout","AddLayout",@15,0])",
    R"(["",$0,"widgets.QDialog","SetLayout",@3])",
    R"(["",$3,"widgets.QVBoxLayout","ContentsMargins"])",
    R"(["",$10,"widgets.QLabel","SetMinimumWidth",282])",
    R"(["",$0,"widgets.QDialog","Exec"])",
};

// Positions in the start-up sequence.
constexpr std::size_t kMainWindow = 1;  // "widgets.NewQMainWindow"
constexpr std::size_t kLabel = 18;      // "widgets.NewQLabel2"

void expectMessages(const std::vector<std::string>& patterns, const std::vector<HostRequest>& calls,
                    std::size_t base, const std::string& mainWindow = {}) {
  ASSERT_GE(calls.size(), base + patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    EXPECT_EQ(calls[base + i].body, expand(patterns[i], calls, base, mainWindow)) << "message " << i;
  }
}

std::vector<std::size_t> indicesOf(const std::vector<HostRequest>& calls, const std::string& needle) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].body.find(needle) != std::string::npos) found.push_back(i);
  }
  return found;
}

// Every request, calls and callback answers alike, carried the token that
// the host was launched with.
void expectEveryRequestAuthorized(const ProgramRun& run) {
  EXPECT_EQ(run.hostProbe.at("token"), "64 lowercase hex digits");
  for (const HostRequest& request : run.requests) {
    EXPECT_EQ(request.authorization, "matches") << request.endpoint << " " << request.body;
  }
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The trigger of the start-up's last message, the second layout's margins.
const std::string kStartupDone = "on ContentsMargins#2 ";

std::string clickLine(const char* marker, const char* prefix = "") {
  return kStartupDone + "stderr " + prefix + marker + "[{widgets.NewQPushButton2#1},\"ConnectClicked\",false]\n";
}

TEST(Program, StartsUpCountsClicksAndOutlivesItsHost) {
  ProgramSandbox sandbox;
  const std::string longLine(30000, 'x');
  std::string script =
      "on start stderr host says hello\n"
      "on start stdout lost on the null device\n"
      "on start stderr " + longLine + "\n"
      "on SetText#* delay 200\n"
      "on callbackResult#10 stderr host says goodbye\n"
      "on callbackResult#10 exit 3 300\n";
  for (int i = 0; i < 10; ++i) script += clickLine("sync:");
  sandbox.useScriptedHost(script);

  ProgramRun run = sandbox.run({"--verbose", "-x", "some file"});

  // Whatever the host's status, the program ends with 0 once the host has
  // ended, and says how it ended.
  EXPECT_EQ(run.hostExitStatus, 3);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  ASSERT_FALSE(run.errLines().empty());
  EXPECT_EQ(run.errLines().back(), "uihost exited with status 3");
  expectEveryRequestAuthorized(run);

  // The host: no arguments, end of input at once, output on the null device,
  // and its stderr pipe inherited only as fd 2.
  EXPECT_EQ(run.hostProbe["argc"], "1");
  EXPECT_EQ(run.hostProbe["stdin"], "eof");
  EXPECT_EQ(run.hostProbe["stdout"], "/dev/null");
  EXPECT_EQ(run.hostProbe["stderr-leaked"], "no");

  // The start-up sequence, byte for byte and in order, untouched by the arguments.
  const std::vector<HostRequest> calls = run.calls();
  expectMessages(kStartupMessages, calls, 0);
  std::vector<std::string> fit = kStartupFitMessages;
  for (std::string& message : fit) message = expand(message, calls, 0);
  expectMessages(fit, calls, kStartupMessages.size());
  ASSERT_FALSE(run.requests.empty());
  EXPECT_GE(run.requests.front().ms, 2900) << "the first call must wait for the host's start time";

  // Ten clicks in a row: one SetText for each count, each line answered empty.
  std::multiset<std::string> shown;
  std::size_t setTexts = 0;
  const std::string labelPrefix = "[\"\"," + std::to_string(answeredHandle(calls.at(kLabel))) +
                                  ",\"widgets.QLabel\",\"SetText\",";
  for (const HostRequest& call : calls) {
    if (call.body.find("\"SetText\"") == std::string::npos) continue;
    ++setTexts;
    ASSERT_EQ(call.body.rfind(labelPrefix, 0), 0u) << call.body;
    shown.insert(call.body.substr(labelPrefix.size()));
  }
  EXPECT_EQ(setTexts, 10u);
  for (int count = 1; count <= 10; ++count) {
    EXPECT_EQ(shown.count("\"Clicked: " + std::to_string(count) + "\"]"), 1u) << count;
  }
  // Only count 10 has a new number of digits: it reads the label's hint and
  // text, and widens the panel only when the label still showed its own count.
  const std::size_t afterStartup = kStartupMessages.size() + kStartupFitMessages.size();
  const std::string label = std::to_string(answeredHandle(calls.at(kLabel)));
  const std::vector<std::size_t> hints = indicesOf(calls, "[\"\"," + label + ",\"widgets.QLabel\",\"SizeHint\"]");
  const std::vector<std::size_t> texts = indicesOf(calls, "[\"\"," + label + ",\"widgets.QLabel\",\"Text\"]");
  ASSERT_EQ(hints.size(), 2u);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_GT(hints[1], afterStartup);
  EXPECT_GT(texts[1], hints[1]);
  EXPECT_GT(hints[1], indicesOf(calls, "\"Clicked: 10\"").at(0));
  const bool ownText = calls[texts[1]].answer == "\"Clicked: 10\"";
  const std::vector<std::size_t> widths = indicesOf(calls, "\"SetFixedWidth\"");
  if (ownText) {
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(calls[widths[1]].body, "[\"\"," + std::to_string(answeredHandle(calls.at(11))) +
                                         ",\"widgets.QWidget\",\"SetFixedWidth\",108]");
  } else {
    EXPECT_EQ(widths.size(), 1u) << "the hint may have been another count's";
  }
  EXPECT_EQ(calls.size(), afterStartup + 10 + 2 + (ownText ? 1 : 0)) << "nothing else is sent";
  std::size_t results = 0;
  for (const HostRequest& request : run.requests) {
    if (request.endpoint == "syncCallIntoLocal") continue;
    EXPECT_EQ(request.endpoint, "syncCallIntoRemoteResponse");
    EXPECT_EQ(request.body, "");
    ++results;
  }
  EXPECT_EQ(results, 10u);
  // The handlers ran one at a time, in the order of their lines: each
  // SetText went out after the one before it was answered, counting up.
  std::vector<const HostRequest*> setTextRequests;
  for (const HostRequest& r : run.requests) {
    if (r.body.find("\"SetText\"") != std::string::npos) setTextRequests.push_back(&r);
  }
  ASSERT_EQ(setTextRequests.size(), 10u);
  for (std::size_t i = 0; i < setTextRequests.size(); ++i) {
    EXPECT_EQ(setTextRequests[i]->body.substr(labelPrefix.size()), "\"Clicked: " + std::to_string(i + 1) + "\"]");
    if (i > 0) {
      EXPECT_GT(setTextRequests[i]->requestPosition, setTextRequests[i - 1]->answerPosition) << i;
    }
  }

  // What the host writes on stderr comes out whole; its stdout is lost.
  const std::vector<std::string> err = run.errLines();
  EXPECT_TRUE(contains(err, "host says hello"));
  EXPECT_TRUE(contains(err, longLine));
  EXPECT_TRUE(contains(err, "host says goodbye"));
  EXPECT_TRUE(contains(err, "looking for uihost in: " + sandbox.directory() + "/uihost"));
  EXPECT_TRUE(contains(err, "final uihost location: " + sandbox.directory() + "/uihost"));
  EXPECT_EQ(run.out.find("lost on the null device"), std::string::npos);
  EXPECT_EQ(run.err.find("sync:"), std::string::npos) << "callback lines are not echoed";
}

TEST(Program, WidensThePanelWhenTheCountGainsADigit) {
  ProgramSandbox sandbox;
  // A hundred clicks, each line once the previous click's result has come.
  std::string script = clickLine("sync:");
  for (int n = 1; n < 100; ++n) {
    script += "on callbackResult#" + std::to_string(n) + " stderr sync:[{widgets.NewQPushButton2#1},\"ConnectClicked\",false]\n";
  }
  script += "on callbackResult#100 exit 0 300\n";
  sandbox.useScriptedHost(script);

  ProgramRun run = sandbox.run();
  EXPECT_EQ(run.exitStatus, 0) << run.err;

  const std::vector<HostRequest> calls = run.calls();
  expectMessages(kStartupMessages, calls, 0);
  const std::string label = std::to_string(answeredHandle(calls.at(kLabel)));
  const std::string panel = std::to_string(answeredHandle(calls.at(11)));
  std::vector<std::string> expected;
  for (int count = 1; count <= 100; ++count) {
    expected.push_back("[\"\"," + label + ",\"widgets.QLabel\",\"SetText\",\"Clicked: " + std::to_string(count) + "\"]");
    if (count == 10 || count == 100) {
      expected.push_back("[\"\"," + label + ",\"widgets.QLabel\",\"SizeHint\"]");
      expected.push_back("[\"\"," + label + ",\"widgets.QLabel\",\"Text\"]");
      // The scripted host's hint of "Clicked: 10" is 72, of "Clicked: 100" 80; the margins 36.
      expected.push_back("[\"\"," + panel + ",\"widgets.QWidget\",\"SetFixedWidth\"," +
                         std::to_string(count == 10 ? 108 : 116) + "]");
    }
  }
  std::vector<std::string> sent;
  for (std::size_t i = kStartupMessages.size() + kStartupFitMessages.size(); i < calls.size(); ++i) {
    sent.push_back(calls[i].body);
  }
  // The first click comes at the start-up's last message, and its fit may
  // begin before the start-up's fit has recorded one digit as fitted: it then
  // asks for the hint and the text of "Clicked: 1" once more, and changes
  // nothing.
  const std::string firstHint = "[\"\"," + label + ",\"widgets.QLabel\",\"SizeHint\"]";
  const std::string firstText = "[\"\"," + label + ",\"widgets.QLabel\",\"Text\"]";
  if (sent.size() >= 3 && sent[1] == firstHint && sent[2] == firstText) sent.erase(sent.begin() + 1, sent.begin() + 3);
  EXPECT_EQ(sent, expected);
}

TEST(Program, OpensCompleteDialogsAndClosesEachItsOwnWay) {
  ProgramSandbox sandbox;
  const std::string open = "stderr sync:[{AddAction#1},\"ConnectTriggered\",false]\n";
  sandbox.useScriptedHost(
      // Dialog 1: Close delivered nested in the answer to its Exec.
      kStartupDone + open +
      "on Exec#1 block [{widgets.NewQPushButton2#2},\"ConnectClicked\",false]\n"
      // Dialog 2: two clicks while it is open, then Close by a line while Exec waits.
      "on ___return#1 " + open +
      "on Exec#2 stderr note async:[{widgets.NewQPushButton2#1},\"ConnectClicked\",false]\n"
      "on Exec#2 stderr async:[{widgets.NewQPushButton2#1},\"ConnectClicked\",false]\n"
      "on SetText#2 stderr sync:[{widgets.NewQPushButton2#3},\"ConnectClicked\",false]\n"
      // Dialog 3: Close by a line again, with two older dialogs around.
      "on Accept#2 " + open +
      "on Exec#3 stderr sync:[{widgets.NewQPushButton2#4},\"ConnectClicked\",false]\n"
      // Dialog 4: an answer that breaks its rule abandons only that handler.
      "on Accept#3 " + open +
      "on Pixmap2#4 answer \"oops\"\n"
      "on callbackResult#8 exit 0 300\n");

  ProgramRun run = sandbox.run();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.hostExitStatus, 0);
  expectEveryRequestAuthorized(run);
  EXPECT_EQ(run.err.find("uihost exited"), std::string::npos) << "status 0 is no news";

  const std::vector<HostRequest> calls = run.calls();
  ASSERT_GE(calls.size(), kStartupMessages.size());
  const std::string mainWindow = calls[kMainWindow].answer.value_or("");
  const std::vector<std::size_t> dialogs = indicesOf(calls, "\"widgets.NewQDialog\"");
  ASSERT_EQ(dialogs.size(), 4u);

  // Three complete dialogs, each built of new objects only.
  std::set<unsigned long long> dialogHandles;
  for (std::size_t d = 0; d < 3; ++d) {
    SCOPED_TRACE("dialog " + std::to_string(d + 1));
    expectMessages(kDialogMessages, calls, dialogs[d], mainWindow);
    dialogHandles.insert(answeredHandle(calls[dialogs[d]]));
  }
  EXPECT_EQ(dialogHandles.size(), 3u);

  auto handleOf = [&](std::size_t dialog) { return std::to_string(answeredHandle(calls[dialogs[dialog]])); };
  auto acceptOf = [&](std::size_t dialog) { return "[\"\"," + handleOf(dialog) + ",\"widgets.QDialog\",\"Accept\"]"; };
  auto execOf = [&](std::size_t dialog) { return dialogs[dialog] + kDialogMessages.size() - 1; };
  auto positionOf = [&](const std::string& body) {
    auto found = indicesOf(calls, body);
    return found.size() == 1 ? found[0] : std::string::npos;
  };

  // Dialog 1: the Close click nested in Exec's answer sends Accept, then the
  // ReturnMessage, whose answer ends Exec.
  const std::size_t exec1 = execOf(0);
  ASSERT_TRUE(calls[exec1].answer.has_value());
  EXPECT_EQ(calls[exec1].answer->rfind("[\"___block\",", 0), 0u);
  ASSERT_GT(calls.size(), exec1 + 2);
  EXPECT_EQ(calls[exec1 + 1].body, acceptOf(0));
  EXPECT_EQ(calls[exec1 + 2].body, R"(["___return",""])");

  // Dialog 2: clicks count while it is open; the Close line's Accept arrives
  // while Exec is still waiting.
  const std::size_t exec2 = execOf(1);
  const std::size_t accept2 = positionOf(acceptOf(1));
  ASSERT_NE(accept2, std::string::npos);
  for (const char* text : {"\"Clicked: 1\"", "\"Clicked: 2\""}) {
    auto at = indicesOf(calls, text);
    ASSERT_EQ(at.size(), 1u) << text;
    EXPECT_GT(at[0], exec2);
    EXPECT_LT(at[0], accept2);
  }
  EXPECT_LT(calls[accept2].requestPosition, calls[exec2].answerPosition);
  EXPECT_EQ(calls[exec2].answer, "1");

  // Dialog 3: its own Accept, the older dialogs notwithstanding.
  const std::size_t accept3 = positionOf(acceptOf(2));
  ASSERT_NE(accept3, std::string::npos);
  EXPECT_GT(accept3, execOf(2));

  // Dialog 4 stops at the broken answer; the program goes on and every
  // callback line is still answered.
  EXPECT_EQ(calls.size(), dialogs[3] + 7) << "nothing after dialog 4's Pixmap2";
  EXPECT_NE(calls.back().body.find("\"Pixmap2\""), std::string::npos);
  const std::vector<std::string> err = run.errLines();
  EXPECT_EQ(std::count(err.begin(), err.end(),
                       R"(uihost answered "Pixmap2" with "oops", expected an object of class "gui.QPixmap")"),
            1);
  // Start-up 28 and its fit's 4, three dialogs of 25, dialog 4's 7, two
  // clicks, three Accepts, one return.
  EXPECT_EQ(calls.size(), 28u + 4 + 3 * 25 + 7 + 2 + 3 + 1);
  std::map<std::string, int> results;
  for (const HostRequest& request : run.requests) {
    if (request.endpoint == "syncCallIntoLocal") continue;
    EXPECT_EQ(request.body, "") << request.endpoint;
    ++results[request.endpoint];
  }
  EXPECT_EQ(results["syncCallIntoRemoteResponse"], 6);
  EXPECT_EQ(results["asyncCallIntoRemoteResponse"], 2);
}

TEST(Program, EndsWithAnErrorWhenTheHostCannotStart) {
  ProgramSandbox sandbox;
  sandbox.writeFile("uihost", "#!/bin/sh\nexit 0\n", 0644);  // present but not executable

  ProgramRun run = sandbox.run();

  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_GE(run.elapsed.count(), 3000) << "the start time is waited for in every case";
  EXPECT_EQ(run.out, "") << "no call is sent";
  const std::vector<std::string> err = run.errLines();
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back(), "uihost could not be started: " + sandbox.directory() + "/uihost: Permission denied");
}

TEST(Program, EndsWithAnErrorWhenAnAnswerBreaksItsRuleDuringStartUp) {
  ProgramSandbox sandbox;
  sandbox.useScriptedHost(
      "on MenuBar#1 answer null\n"
      "on MenuBar#1 exit 0 500\n");

  ProgramRun run = sandbox.run();

  EXPECT_EQ(run.exitStatus, 1);
  const std::vector<HostRequest> calls = run.calls();
  ASSERT_EQ(calls.size(), 8u) << "the start-up stops at MenuBar";
  EXPECT_NE(calls.back().body.find("\"MenuBar\""), std::string::npos);
  const std::vector<std::string> err = run.errLines();
  EXPECT_EQ(std::count_if(err.begin(), err.end(),
                          [](const std::string& line) { return line.find("uihost answered") != std::string::npos; }),
            1);
  EXPECT_TRUE(contains(err, R"(uihost answered "MenuBar" with null, expected an object of class "widgets.QMenuBar")"));
}

}  // namespace
}  // namespace vorn::test
