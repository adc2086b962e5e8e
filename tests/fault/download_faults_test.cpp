// The host download against servers that cut the body short, stall and hang
// up, or redirect for ever, and an archive whose entries try to climb out of
// the host directory. Nothing partial is ever written or handed on to be
// launched, and nothing is created outside the search directory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "launch/host_download.h"
#include "vorn/host_settings.h"
#include "launch/sha256.h"
#include "support/console_capture.h"
#include "support/loopback.h"
#include "support/temp_tree.h"
#include "zip_maker.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A plain HTTP server on a loopback port of its own that answers every
// connection with `respond` (given the socket, after the request head was
// read) and then closes it.
class RawServer {
 public:
  using Respond = std::function<void(int fd)>;

  explicit RawServer(Respond respond) : respond_(std::move(respond)) {
    if (!listener_.listening()) std::abort();
    port_ = listener_.port();
    // The thread starts last, once the port is known and the listener is confirmed to be
    // listening.
    thread_ = std::thread([this] { serve(); });
  }
  // Shutting the listener down wakes a blocked accept, which then fails and ends serve(). The join
  // also waits for a response still in progress, such as the stalling one.
  ~RawServer() {
    stopping_ = true;
    listener_.shutdown();
    thread_.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int connections() const { return connections_; }

 private:
  void serve() {
    while (!stopping_) {
      const int fd = ::accept(listener_.fd(), nullptr, nullptr);
      if (fd < 0) return;
      ++connections_;
      // Reading byte by byte stops exactly at the blank line that ends the head. A client that
      // hangs up earlier ends the loop too.
      std::string head;
      char byte = 0;
      while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &byte, 1, 0) == 1) head += byte;
      respond_(fd);
      ::close(fd);
    }
  }

  Respond respond_;
  LoopbackListener listener_{0, 16};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  // Counted on the server thread and read from the test, hence atomic.
  std::atomic<int> connections_{0};
  std::thread thread_;
};

std::string goodArchive() {
  return makeZip({unixDirectory("pkg/"), unixFile("pkg/full-host", "#!/bin/sh\nexit 0\n", 0755)});
}

// What a download left behind: the path it gave, and the search directory's
// tree afterwards.
struct Outcome {
  std::string launched;
  std::string tree;
  std::vector<std::string> err;
};

Outcome download(const TempTree& tree, const std::string& url, const std::string& digest) {
  // The capture must exist before downloadHost runs, so that its messages end up in the outcome.
  ConsoleCapture console;
  const std::string search = tree.makeDirectory("search");
  HostSettings settings;
  settings.downloadUrl = url;
  settings.downloadDigest = digest;
  Outcome outcome;
  outcome.launched = downloadHost(search + "/uihost", search, settings);
  outcome.tree = listTree(search);
  outcome.err = console.err();
  return outcome;
}

TEST(DownloadFaults, ABodyCutShortOrStalledIsRefusedAndNothingIsWritten) {
  const std::string archive = goodArchive();
  struct Case {
    const char* name;
    RawServer::Respond respond;
  };
  const std::vector<Case> cases = {
      {"cut short",
       [archive](int fd) {
         sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(archive.size()) + "\r\n\r\n" +
                         archive.substr(0, archive.size() / 2));
       }},
      {"stalls, then hangs up",
       [archive](int fd) {
         sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(archive.size()) + "\r\n\r\n" +
                         archive.substr(0, archive.size() / 3));
         // The connection stays open and silent for 1.5 s, then serve() closes it with two thirds
         // of the body unsent.
         std::this_thread::sleep_for(1500ms);
       }},
      {"chunked, last chunk missing",
       [archive](int fd) {
         char size[32];
         // Chunk sizes are written in hexadecimal: half of a 300-byte archive is 150 bytes, sent
         // as "96".
         std::snprintf(size, sizeof size, "%zx\r\n", archive.size() / 2);
         // The one chunk is complete, but the zero-length chunk that marks the end of the body
         // never comes.
         sendAll(fd, std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") + size +
                         archive.substr(0, archive.size() / 2) + "\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(c.respond);
    TempTree tree;
    const auto started = std::chrono::steady_clock::now();
    // The digest is that of the whole archive, so a shortened body could not match it either.
    const Outcome outcome = download(tree, server.url("/host.zip"), sha256Hex(archive));

    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    EXPECT_EQ(outcome.launched, tree.path("search/uihost")) << "the located path, which does not exist";
    EXPECT_FALSE(fs::exists(outcome.launched));
    EXPECT_EQ(outcome.tree, "") << "nothing was written";
    ASSERT_EQ(outcome.err.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix;
    // the rest of the message may vary.
    EXPECT_EQ(outcome.err[0].rfind("failed to download uihost: ", 0), 0u) << outcome.err[0];
  }
}

TEST(DownloadFaults, ARedirectLoopEndsWithAMessageAndNothingWritten) {
  // The response needs the server's own URL, whose port is known only after construction. The
  // lambda therefore holds a reference to this pointer, which is set before the download makes the
  // first request.
  RawServer* self = nullptr;
  RawServer server([&self](int fd) {
    sendAll(fd, "HTTP/1.1 302 Found\r\nLocation: " + self->url("/loop.zip") + "\r\nContent-Length: 0\r\n\r\n");
  });
  self = &server;
  TempTree tree;
  const Outcome outcome = download(tree, server.url("/loop.zip"), sha256Hex(goodArchive()));

  EXPECT_EQ(outcome.launched, tree.path("search/uihost"));
  EXPECT_EQ(outcome.tree, "");
  ASSERT_EQ(outcome.err.size(), 1u);
  EXPECT_EQ(outcome.err[0].rfind("failed to download uihost: ", 0), 0u) << outcome.err[0];
  // The server closes each connection after one response, so this count is also the number of
  // requests made.
  EXPECT_LE(server.connections(), 12) << "the redirects are bounded";
}

TEST(DownloadFaults, EntriesThatTryToEscapeCreateNothingOutsideTheHostDirectory) {
  // The names try to climb out with "..", with a leading slash, with a double slash, and through
  // links that earlier entries would create. From search/uihost, the target "../../.." would lead
  // to the parent of the temporary root.
  const std::string archive = makeZip({
      unixDirectory("pkg/"),
      unixFile("pkg/full-host", "#!/bin/sh\nexit 0\n", 0755),
      unixFile("pkg/../../escaped-dotdot", "x"),
      unixDirectory("pkg/../../escaped-dir/"),
      unixFile("/escaped-absolute", "x"),
      unixFile("pkg//../escaped-double-slash", "x"),
      ZipItem{"pkg/link", "../../..", 3, unixAttributes(0120777)},
      unixFile("pkg/link/escaped-through-link", "x"),
      ZipItem{"pkg/abs-link", "/", 3, unixAttributes(0120777)},
      unixFile("pkg/abs-link/tmp/escaped-through-absolute-link", "x"),
  });
  RawServer server([archive](int fd) {
    sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(archive.size()) + "\r\n\r\n" + archive);
  });
  TempTree tree;
  // The digest matches the archive, so the entries really reach the unpacking step instead of
  // being turned away earlier.
  const Outcome outcome = download(tree, server.url("/host.zip"), sha256Hex(archive));

  // The entry pkg/full-host ends up as uihost/uihost, with both its directory and its file name
  // replaced.
  EXPECT_EQ(outcome.launched, tree.path("search/uihost/uihost"));
  EXPECT_TRUE(fs::exists(outcome.launched));
  // Only the host directory was made; the links became plain files, and the
  // absolute name's empty first element was rewritten to uihost like any
  // other first element.
  EXPECT_EQ(listTree(tree.root()),
            "search search/uihost search/uihost/abs-link search/uihost/escaped-absolute search/uihost/link "
            "search/uihost/uihost")
      << listTree(tree.root());
  for (const char* link : {"search/uihost/link", "search/uihost/abs-link"}) {
    // is_symlink looks at the path itself and does not follow it, so a link would be found even if
    // its target were missing.
    EXPECT_FALSE(fs::is_symlink(tree.path(link))) << link;
  }
  // The listing covers only the temporary root, so each name is also looked for beside that root,
  // in the filesystem root and in /tmp, where the absolute link would have led.
  for (const char* name : {"escaped-dotdot", "escaped-dir", "escaped-absolute", "escaped-double-slash",
                           "escaped-through-link", "escaped-through-absolute-link"}) {
    EXPECT_FALSE(fs::exists(fs::path(tree.root()).parent_path() / name)) << name;
    EXPECT_FALSE(fs::exists(fs::path("/") / name)) << name;
    EXPECT_FALSE(fs::exists(fs::path("/tmp") / name)) << name;
  }
}

}  // namespace
}  // namespace vorn::test
