/*
 * Creates a two-step certificate chain with fresh keys and writes it as PEM files: a self-signed
 * authority, then a server certificate signed with the authority's key. The authority has to be
 * complete first, because the server certificate takes its issuer name and key identifier from it.
 * Owning pointers free keys and certificates when an exception leaves early. The authority's
 * private key is not written to disk, so it is gone once makeTestCertificates returns.
 */
#include "test_certificates.h"

#include <cstdio>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace vorn::test {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key newKey() {
  Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  check(key != nullptr, "EVP_EC_gen");
  return key;
}

// The context tells OpenSSL which certificates the value refers to: "hash" is computed from the
// subject's public key, and "keyid" is copied from the issuer's key identifier. X509_add_ext
// stores a copy, so the extension made here is freed afterwards; -1 appends it.
void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  check(extension != nullptr, "X509V3_EXT_conf_nid");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// Signs a one-day certificate for `subjectKey`; self-signed when no issuer.
Certificate makeCertificate(EVP_PKEY* subjectKey, const char* commonName, long serial,
                            X509* issuer, EVP_PKEY* issuerKey, bool authority) {
  Certificate certificate(X509_new(), X509_free);
  check(certificate != nullptr, "X509_new");
  X509* c = certificate.get();
  // The field counts from zero, so 2 means version 3, the one that allows extensions.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
  // Starting an hour in the past tolerates small clock differences.
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
  // Must precede the extensions, since the "hash" identifier is computed from this key.
  X509_set_pubkey(c, subjectKey);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : c;
  if (authority) {
    addExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    // The server certificate's "keyid" is read from this extension, so the authority cannot go
    // without it.
    addExtension(c, signer, NID_subject_key_identifier, "hash");
  } else {
    addExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
    // Clients compare the address they connect to with these names, so both ways of naming the
    // local machine are listed.
    addExtension(c, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(c, signer, NID_ext_key_usage, "serverAuth");
    addExtension(c, signer, NID_authority_key_identifier, "keyid");
  }
  // Comes last because the signature covers everything set above. X509_sign returns the
  // signature's length, hence the comparison with zero.
  check(X509_sign(c, issuerKey, EVP_sha256()) > 0, "X509_sign");
  return certificate;
}

void writePem(const std::string& path, X509* certificate, EVP_PKEY* key) {
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "w"), std::fclose);
  check(file != nullptr, "fopen");
  // Either pointer may be null; what is given goes into the file.
  if (certificate) check(PEM_write_X509(file.get(), certificate) == 1, "PEM_write_X509");
  if (key) {
    check(PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "PEM_write_PrivateKey");
  }
}

}  // namespace

TestCertificates makeTestCertificates(const std::string& directory) {
  Key caKey = newKey();
  // Self-signed: the same key is both the subject's and the signer's.
  Certificate ca = makeCertificate(caKey.get(), "vorn test authority", 1, nullptr, caKey.get(), true);
  Key serverKey = newKey();
  Certificate server = makeCertificate(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get(), false);

  TestCertificates files{directory + "/ca.pem", directory + "/server.pem", directory + "/server.key"};
  writePem(files.caFile, ca.get(), nullptr);
  writePem(files.certFile, server.get(), nullptr);
  writePem(files.keyFile, nullptr, serverKey.get());
  return files;
}

}  // namespace vorn::test
