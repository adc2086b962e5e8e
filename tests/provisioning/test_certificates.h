// A throw-away certificate authority and a server certificate for
// 127.0.0.1 and localhost, made with OpenSSL when a test starts.
#pragma once

#include <string>

namespace vorn::test {

struct TestCertificates {
  std::string caFile;    ///< PEM: the authority's certificate, to trust
  std::string certFile;  ///< PEM: the server's certificate
  std::string keyFile;   ///< PEM: the server's private key
};

/// Writes the three files into `directory` (which must exist); throws
/// std::runtime_error when OpenSSL fails.
TestCertificates makeTestCertificates(const std::string& directory);

}  // namespace vorn::test
