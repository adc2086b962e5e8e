// Downloading the host archive from a local HTTPS server: progress lines,
// digest checks, failures, redirects and the requested address.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "archive_server.h"
#include "support/console_capture.h"
#include "launch/host_download.h"
#include "launch/sha256.h"
#include "support/loopback.h"
#include "support/temp_tree.h"
#include "zip_maker.h"

namespace vorn {
namespace {

using test::Delivery;
using test::listTree;
using test::readFile;

// The fixed seed gives the same bytes for the same size in every run, so digests and failures can
// be reproduced.
std::string noiseOfSize(std::size_t size) {
  std::mt19937 generator(42);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

std::vector<std::string> progressLines(const std::vector<std::string>& figures) {
  std::vector<std::string> lines;
  for (const auto& figure : figures) lines.push_back("downloading uihost => " + figure);
  return lines;
}

// As long as a SHA-256 digest in hex. Tests that look only at the transfer use it to end in a
// mismatch, before anything is unpacked.
const std::string kWrongDigest(64, '0');

// Points downloads at the test server's authority and takes that setting back in TearDown, so it
// does not reach tests outside this fixture. The certificates go to "certs", beside "app", so
// listTree(search_) shows only what a download has written.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { vorn::seams::setDownloadCaFile(server_.caFile()); }
  void TearDown() override { vorn::seams::setDownloadCaFile(""); }

  // The path comes back after failures too, so a test has to look at the console and the tree to
  // tell what happened.
  std::string download(const std::string& url, const std::string& digest) {
    HostSettings settings;
    settings.downloadUrl = url;
    settings.downloadDigest = digest;
    return downloadHost(located_, search_, settings);
  }

  // Built from the digest of the bytes that should have arrived, so a match also proves that the
  // transfer neither lost nor changed any.
  std::string mismatchLine(const std::string& body, const std::string& expected) const {
    return "failed to download uihost: archive digest " + sha256Hex(body) +
           " does not match the expected digest " + expected;
  }

  // The server writes its certificates into the tree, so tree_ must be declared first; it is then
  // also destroyed after the server.
  test::TempTree tree_;
  test::ArchiveServer server_{tree_.makeDirectory("certs")};
  std::string search_ = tree_.makeDirectory("app");
  std::string located_ = search_ + "/uihost";
  test::ConsoleCapture console_;
};

// Bodies written 5120 bytes at a time, so that each read takes 5120 bytes.
struct ProgressCase {
  std::string name;
  std::size_t size;
  long long declaredLength;
  std::vector<std::string> figures;
};

void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class ProgressTest : public DownloadTest, public ::testing::WithParamInterface<ProgressCase> {};

// The wrong digest stops each case after the transfer, leaving the progress lines to compare. The
// recorded targets show that the redirect was followed with exactly one request for each address.
TEST_P(ProgressTest, ReportsEveryHundredthReadAndTheEnd) {
  const ProgressCase& c = GetParam();
  const std::string body = noiseOfSize(c.size);
  server_.serveWithLength("/archive.zip", body, c.declaredLength);
  server_.redirect("/latest", "/archive.zip");

  EXPECT_EQ(download(server_.url("/latest"), kWrongDigest), located_);
  EXPECT_EQ(console_.out(), progressLines(c.figures));
  EXPECT_EQ(console_.err(), (std::vector<std::string>{mismatchLine(body, kWrongDigest)}));
  EXPECT_EQ(server_.requestedTargets(), (std::vector<std::string>{"/latest", "/archive.zip"}));
  EXPECT_EQ(listTree(search_), "");
}

// A figure is the bytes so far divided by a hundredth of the declared length, both in whole
// numbers. For a million bytes the hundredth is 10000: read 0 gives 5120 / 10000 = 0% and read 100
// gives 517120 / 10000 = 51%. For 250 bytes it is 2, hence 125%. Below 100 bytes it would be 0, so
// bytes are shown instead. Small bodies report twice, for read 0 and for the end.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ProgressTest,
    ::testing::Values(
        // 195 full reads and one of 1600 bytes; the end is read 196.
        ProgressCase{"Million", 1'000'000, 1'000'000, {"0%", "51%", "100%"}},
        // 100 full reads; the end is read 100 and reported twice.
        ProgressCase{"EndOnHundredthRead", 512'000, 512'000, {"1%", "100%", "100%"}},
        ProgressCase{"SmallDeclaredLength", 250, 250, {"125%", "125%"}},
        ProgressCase{"LengthBelowHundred", 50, 50, {"50 bytes", "50 bytes"}},
        ProgressCase{"EmptyBody", 0, 0, {"0 bytes", "0 bytes"}}),
    [](const ::testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

// Without a declared length there is no percentage to work out. How the chunks fall into reads is
// not fixed here, so only the start of the first line and the final total are compared.
TEST_F(DownloadTest, UndeclaredLengthReportsBytes) {
  const std::string body = noiseOfSize(12'345);
  server_.serve("/archive.zip", body, Delivery::Chunked);
  download(server_.url("/archive.zip"), kWrongDigest);
  const auto out = console_.out();
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out.back(), "downloading uihost => 12345 bytes");
  EXPECT_EQ(out.front().find("downloading uihost => "), 0u);
  EXPECT_EQ(console_.err(), (std::vector<std::string>{mismatchLine(body, kWrongDigest)}));
}

// The server declares 10000 bytes but drops the connection after 3000, hence 3000 / 100 = 30%. The
// broken transfer gets no message of its own; the digest of the part received is what refuses it.
TEST_F(DownloadTest, BodyCutShortFailsTheDigestCheckOnly) {
  const std::string whole = noiseOfSize(10'000);
  const std::string received = whole.substr(0, 3000);
  server_.serveWithLength("/archive.zip", received, 10'000);
  EXPECT_EQ(download(server_.url("/archive.zip"), sha256Hex(whole)), located_);
  // Read 0 is reported; no end of data was seen.
  EXPECT_EQ(console_.out(), progressLines({"30%"}));
  EXPECT_EQ(console_.err(), (std::vector<std::string>{mismatchLine(received, sha256Hex(whole))}));
  EXPECT_EQ(listTree(search_), "");
}

// The digest is given in upper case to show that the comparison ignores case. Only after it
// matches is the archive unpacked, under the several-entry rule.
TEST_F(DownloadTest, MatchingArchiveIsUnpacked) {
  const std::string archive = test::makeZip(
      {test::unixDirectory("vorn-uihost/"), test::unixFile("vorn-uihost/full-uihost", "HOST", 0755)});
  server_.serve("/linux_amd64_513_full_http.zip", archive);
  std::string upperDigest = sha256Hex(archive);
  // toupper is defined only for values of unsigned char and EOF, hence the inner cast.
  for (char& c : upperDigest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  EXPECT_EQ(download(server_.url("/linux_amd64_513_full_http.zip"), upperDigest), search_ + "/uihost/uihost");
  EXPECT_EQ(readFile(search_ + "/uihost/uihost"), "HOST");
  EXPECT_TRUE(console_.err().empty());
  // The same whole-number arithmetic as in the progress cases: 398 bytes would give 398 / 3 =
  // 132%. It needs an archive of at least 100 bytes, or the divisor is 0. One read takes the whole
  // archive, so read 0 and the end report the same figure.
  const std::string figure = std::to_string(archive.size() / (archive.size() / 100)) + "%";
  EXPECT_EQ(console_.out(), progressLines({figure, figure}));
}

// An unset digest does not switch the check off: even a readable archive is refused, and the
// message says "(none set)" where the expected digest would stand.
TEST_F(DownloadTest, EmptyDigestRefusesEverything) {
  const std::string archive = test::makeZip({test::unixFile("host", "HOST", 0755)});
  server_.serve("/a.zip", archive);
  EXPECT_EQ(download(server_.url("/a.zip"), ""), located_);
  EXPECT_EQ(console_.err(), (std::vector<std::string>{mismatchLine(archive, "(none set)")}));
  EXPECT_EQ(listTree(search_), "");
}

// The 404 status is not what stops the download: the page is hashed like any other body and fails
// the digest check, which leaves the present host alone.
TEST_F(DownloadTest, ErrorPageKeepsThePresentHost) {
  tree_.writeFile("app/uihost", "present host", 0755);
  const std::string page = "<html><body>404 Not Found</body></html>";
  server_.serve("/a.zip", page, Delivery::Declared, 404);
  EXPECT_EQ(download(server_.url("/a.zip"), kWrongDigest), located_);
  EXPECT_EQ(console_.err(), (std::vector<std::string>{mismatchLine(page, kWrongDigest)}));
  EXPECT_EQ(readFile(located_), "present host");
  EXPECT_EQ(listTree(search_), "uihost");
}

// The query must reach the server unchanged. The body "x" is no archive, but the wrong digest ends
// the download before that matters.
TEST_F(DownloadTest, RequestsExactlyTheGivenAddress) {
  server_.serve("/some/path/host.zip", "x");
  download(server_.url("/some/path/host.zip?build=7"), kWrongDigest);
  EXPECT_EQ(server_.requestedTargets(), (std::vector<std::string>{"/some/path/host.zip?build=7"}));
}

// A port that was bound and closed again: nothing listens there.
int closedPort() { return test::unusedLoopbackPort(); }

// None of these cases yields a body, so there are no progress lines and no digest message, just
// one line with the transfer error.
TEST_F(DownloadTest, FailuresWithoutAResponseKeepThePresentHost) {
  tree_.writeFile("app/uihost", "present host", 0755);
  server_.redirect("/loop", "/loop");
  struct Failure {
    std::string url;
    // False takes the test authority away for that case. Certificate verification then fails
    // before any request is sent, so it does not matter that "/a.zip" has no handler.
    bool trustTestAuthority;
    std::string errorStart;
  };
  const std::vector<Failure> failures{
      {"https://127.0.0.1:" + std::to_string(closedPort()) + "/a.zip", true, "Failed to connect to 127.0.0.1 port "},
      {server_.url("/loop"), true, "Maximum (10) redirects followed"},
      {server_.url("/a.zip"), false, "SSL certificate problem: "},
      {"ftp://127.0.0.1/a.zip", true, "Protocol \"ftp\" not supported"},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.url);
    vorn::seams::setDownloadCaFile(failure.trustTestAuthority ? server_.caFile() : "");
    // The captured lines add up over the loop, so each round compares with the count before its
    // own download.
    const std::size_t before = console_.err().size();
    EXPECT_EQ(download(failure.url, kWrongDigest), located_);
    const auto err = console_.err();
    ASSERT_EQ(err.size(), before + 1);
    EXPECT_EQ(err.back().rfind("failed to download uihost: " + failure.errorStart, 0), 0u) << err.back();
    EXPECT_TRUE(console_.out().empty());
    EXPECT_EQ(readFile(located_), "present host");
    EXPECT_EQ(listTree(search_), "uihost");
  }
}

// Listens on an ephemeral port and keeps the first request head it gets.
class RequestCatcher {
 public:
  // The thread takes one client, reads until the blank line that ends a request head, and closes
  // without answering, so the client's transfer fails.
  RequestCatcher() {
    port_ = listener_.port();
    thread_ = std::thread([this] {
      const int client = ::accept(listener_.fd(), nullptr, nullptr);
      if (client < 0) return;
      char buffer[4096];
      // A head may arrive in several pieces, so the whole text is searched after each read; the
      // end of the stream or an error leaves the loop too.
      while (head_.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        head_.append(buffer, static_cast<std::size_t>(n));
      }
      ::close(client);
    });
  }
  ~RequestCatcher() {
    // Comes before join(), because without a client the thread is still waiting in accept().
    listener_.shutdown();
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  /// The request head; call after the client has given up.
  std::string head() {
    // head_ has no lock; joining is what makes the thread's writes visible here. It also means one
    // call per object, since a second join() would throw. The destructor checks joinable() for
    // this reason.
    thread_.join();
    return head_;
  }

 private:
  test::LoopbackListener listener_{0, 1};
  int port_ = 0;
  std::string head_;
  std::thread thread_;
};

TEST(DefaultDownloadAddress, IsTheReleaseArchiveOverHttps) {
  const std::string url = defaultDownloadUrl();
  EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  const std::string name = "/linux_amd64_513_full_http.zip";
  // Stops the test for a shorter url, where the subtraction below would wrap around and substr
  // would throw.
  ASSERT_GE(url.size(), name.size());
  EXPECT_EQ(url.substr(url.size() - name.size()), name);
}

// downloadUrl stays unset, so the default address is used. The catcher plays the proxy and hangs
// up after the CONNECT request, so the release host is never contacted. The no_proxy variables are
// cleared because they could exempt that host.
TEST(DefaultDownloadAddress, IsRequestedThroughTheEnvironmentsProxy) {
  RequestCatcher proxy;
  ::setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  test::ConsoleCapture console;
  HostSettings settings;
  settings.downloadDigest = kWrongDigest;
  EXPECT_EQ(downloadHost("/nonexistent/uihost", "/nonexistent", settings), "/nonexistent/uihost");
  ::unsetenv("https_proxy");

  std::string authority = defaultDownloadUrl().substr(std::string("https://").size());
  authority = authority.substr(0, authority.find('/'));
  if (authority.find(':') == std::string::npos) authority += ":443";
  const std::string head = proxy.head();
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "CONNECT " + authority + " HTTP/1.1");
  ASSERT_EQ(console.err().size(), 1u);
  EXPECT_EQ(console.err()[0].rfind("failed to download uihost: ", 0), 0u);
}

}  // namespace
}  // namespace vorn
