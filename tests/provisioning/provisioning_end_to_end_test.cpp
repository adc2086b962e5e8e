// From nothing to a running host: locate, download our real release archive
// from a local HTTPS server, unpack, launch and ask the host for its
// application object on 127.0.0.1:8000.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "toolkit/test_seams.h"
#include "archive_server.h"
#include "launch/host_download.h"
#include "launch/host_location.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

extern char** environ;

namespace vorn {
namespace {

using namespace std::chrono_literals;

// Runs the release script; gives the digest it printed.
std::string packageRelease(const std::string& archive) {
  const std::string command = std::string(VORN_PYTHON) + " " + VORN_PACKAGE_SCRIPT + " --input " +
                              VORN_UIHOST_PATH + " --output " + archive;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  char line[512] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = ::pclose(pipe);
  if (!read || status != 0) return {};
  return std::string(line).substr(0, 64);
}

bool portInUse(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The launched host; stopped and reaped when the test ends.
class LaunchedHost {
 public:
  explicit LaunchedHost(const std::string& path) {
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string command = path;
    char* argv[] = {command.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~LaunchedHost() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(100ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }
  /// False once the host has exited (it is then reaped).
  bool running() {
    if (pid_ <= 0) return false;
    if (::waitpid(pid_, nullptr, WNOHANG) != pid_) return true;
    pid_ = -1;
    return false;
  }

 private:
  pid_t pid_ = -1;
};

TEST(ProvisioningEndToEnd, DownloadsUnpacksAndLaunchesTheRealHost) {
  ASSERT_FALSE(portInUse(8000)) << "something else already listens on 127.0.0.1:8000";
  test::TempTree tree;
  const std::string archivePath = tree.path("linux_amd64_513_full_http.zip");
  const std::string digest = packageRelease(archivePath);
  ASSERT_EQ(digest.size(), 64u) << "the release script failed";
  test::ArchiveServer server(tree.makeDirectory("certs"));
  server.serve("/releases/linux_amd64_513_full_http.zip", test::readFile(archivePath));
  vorn::seams::setDownloadCaFile(server.caFile());

  const std::string runDirectory = tree.makeDirectory("run");
  std::string launchPath;
  {
    test::ConsoleCapture console;
    const HostLocation location = locateHost({runDirectory, runDirectory + "/vorn-qt-example", std::nullopt});
    EXPECT_FALSE(location.exists);
    EXPECT_EQ(location.locatedPath, runDirectory + "/uihost");
    HostSettings settings;
    settings.downloadUrl = server.url("/releases/linux_amd64_513_full_http.zip");
    settings.downloadDigest = digest;
    launchPath = downloadHost(location.locatedPath, location.searchDirectory, settings);
    EXPECT_EQ(console.err(), (std::vector<std::string>{"looking for uihost in: " + runDirectory + "/uihost",
                                                       "final uihost location: " + runDirectory + "/uihost"}));
    ASSERT_FALSE(console.out().empty());
    EXPECT_EQ(console.out().back(), "downloading uihost => 100%");
  }
  ASSERT_EQ(launchPath, runDirectory + "/uihost/uihost");
  EXPECT_EQ(test::readFile(launchPath), test::readFile(VORN_UIHOST_PATH));
  struct stat status {};
  ASSERT_EQ(::stat(launchPath.c_str(), &status), 0);
  EXPECT_TRUE(status.st_mode & S_IXUSR);

  LaunchedHost host(launchPath);
  ASSERT_TRUE(host.started());
  httplib::Client client("127.0.0.1", 8000);
  bool answered = false;
  int statusCode = 0;
  std::string body;
  for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
    if (auto answer = client.Post("/syncCallIntoLocal", R"(["","","core.QCoreApplication_Instance",""])", "text")) {
      answered = true;
      statusCode = answer->status;
      body = answer->body;
      break;
    }
    ASSERT_TRUE(host.running()) << "the host ended before it answered (see its standard error above)";
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(answered) << "the host never answered on 127.0.0.1:8000";
  EXPECT_EQ(statusCode, 200);
  const nlohmann::json reference = nlohmann::json::parse(body, nullptr, false);
  ASSERT_TRUE(reference.is_object()) << body;
  EXPECT_EQ(reference.value("___className", ""), "core.QCoreApplication") << body;
  EXPECT_TRUE(reference.contains("___pointer") && reference["___pointer"].is_number_unsigned()) << body;
}

}  // namespace
}  // namespace vorn
