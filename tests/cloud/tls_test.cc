// HTTPS by configuration: with a certificate and key the server speaks TLS
// only; a certificate it cannot load stops it with a message.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/cloud/cloud_harness.h"

namespace velmora::cloud::testing {
namespace {

// A self-signed certificate for 127.0.0.1, written as PEM files.
struct TestCertificate {
  std::string cert_path;
  std::string key_path;
  TestCertificate() {
    // The process id keeps test processes running at the same time out of each other's directory.
    std::string dir = std::filesystem::temp_directory_path() / ("velmora-tls-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    cert_path = dir + "/cert.pem";
    key_path = dir + "/key.pem";
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Offsets are in seconds from now: valid since a minute ago, which allows for a slightly
    // different clock, and for one hour ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name, which makes the certificate its own root; a client can
    // therefore trust it by loading just this file.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // OpenSSL compares an IP address with the subject alternative names, not with the common name,
    // so without this entry the address check in HttpsGet would fail.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert, san, -1);
    // X509_add_ext stores a copy, so the original still has to be freed here.
    X509_EXTENSION_free(san);
    // Signing comes last because the signature covers all the fields set above.
    X509_sign(cert, key, EVP_sha256());
    FILE* f = std::fopen(cert_path.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen(key_path.c_str(), "w");
    // No cipher and no passphrase, so the server can load the key without asking for one.
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  ~TestCertificate() { std::filesystem::remove_all(std::filesystem::path(cert_path).parent_path()); }
};

// One HTTPS GET that trusts only `cert_path` and checks the address in it.
std::string HttpsGet(uint16_t port, const std::string& cert_path, const std::string& target) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_load_verify_locations(ctx, cert_path.c_str(), nullptr);
  // An OpenSSL client does not verify by default; with this set, SSL_connect fails on an untrusted
  // certificate or a wrong address.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string out;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    SSL* ssl = SSL_new(ctx);
    // Has to be set before SSL_connect, since the address is checked during the handshake.
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) == 1) {
      // "Connection: close" makes the server end the connection after its answer, which is what
      // ends the read loop below.
      std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\napikey: " +
                        std::string(kTestKey) + "\r\n\r\n";
      SSL_write(ssl, req.data(), static_cast<int>(req.size()));
      char buf[4096];
      int n;
      while ((n = SSL_read(ssl, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    } else {
      out = "handshake failed";
    }
    SSL_free(ssl);
  }
  // SSL_set_fd does not hand over the socket, so SSL_free leaves it open and it is closed here on
  // both paths.
  close(fd);
  SSL_CTX_free(ctx);
  return out;
}

class TlsTest : public CloudTest {
 protected:
  std::vector<std::string> ServerArgs() const override {
    return {"--tls-cert", cert_.cert_path, "--tls-key", cert_.key_path};
  }
  // Built with the fixture object, so both files exist before SetUp runs and stay until after
  // TearDown.
  TestCertificate cert_;
};

TEST_F(TlsTest, ServesHttpsAndRefusesPlainHttp) {
  std::string answer = HttpsGet(server_->port(), cert_.cert_path, "/health");
  // rfind with position 0 tests for a prefix: it can only match at the very start of the answer.
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_NE(answer.find(R"({"ok":true})"), std::string::npos);

  // Status 0 is the client's value for no answer at all, so even an HTTP error page would fail
  // here.
  EXPECT_EQ(api_.Get("/health").status, 0) << "plain HTTP gets no HTTP answer";
  EXPECT_EQ(HttpsGet(server_->port(), cert_.cert_path, "/health").rfind("HTTP/1.1 200", 0), 0u)
      << "and the server keeps serving";
}

TEST_F(TlsTest, ACertificateThatCannotBeLoadedStopsTheStart) {
  // The key path is a real file, so the certificate path is the only thing wrong with the TLS
  // options.
  RunResult r = RunCloud({"--database-url", database_, "--publishable-key", "k", "--listen", "127.0.0.1:0",
                          "--tls-cert", "/nonexistent/cert.pem", "--tls-key", cert_.key_path});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("cannot load the TLS certificate /nonexistent/cert.pem"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace velmora::cloud::testing
