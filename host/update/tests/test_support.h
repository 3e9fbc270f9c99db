// Helpers of the update tests: temporary folders, files, key pairs made
// with minisign, certificates made with openssl and the loopback server.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dovrel::update::testing {

namespace fs = std::filesystem;

class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<std::uint8_t> read_bytes(const fs::path& path);
std::string read_text(const fs::path& path);
void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes);
void write_text(const fs::path& path, const std::string& text);
std::string base64_of(const std::vector<std::uint8_t>& bytes);
std::string base64_of(const std::string& text);
std::string text_of_base64(const std::string& base64);

// Runs a shell command and fails the test when it does not exit with 0.
void run_or_fail(const std::string& command);

// Runs program with one argument (an output file) and gives what it wrote.
std::string run_and_read_output(const fs::path& program, const fs::path& output_file);

struct MinisignKeys {
  fs::path public_key_file;
  fs::path secret_key_file;
  // Base64 of the public-key file, the form the program is configured with.
  std::string public_key_base64;
};

MinisignKeys make_minisign_keys(const fs::path& folder, const std::string& name);

// Signs file with minisign (prehashed, or the plain legacy form) and gives
// the base64 of the signature file, the form a manifest carries.
// Signs file; a non-empty trusted_comment replaces minisign's own.
std::string sign_with_minisign(const MinisignKeys& keys, const fs::path& file, bool legacy = false,
                               const std::string& trusted_comment = "");

struct TestCertificates {
  fs::path authority;  // the CA certificate, to be trusted by the client
  fs::path certificate;
  fs::path key;
};

// A fresh CA and a certificate for 127.0.0.1 signed by it.
TestCertificates make_test_certificates(const fs::path& folder);

// The loopback HTTPS server (loopback_server.mjs) serving root.
class LoopbackServer {
 public:
  LoopbackServer(const fs::path& root, const TestCertificates& certificates);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int port_ = 0;
};

// A loopback port with nothing listening on it.
int unused_loopback_port();

// Everything the service tests share: certificates, two key pairs, an old
// and a new build of a small program, and the loopback server serving
// "/app-new", "/app-old", "/app-tampered" and these manifests under
// "/manifests/": newer.json (0.2.0, signed), legacy.json (plain signature),
// chunked.json (no length), bad-signature.json (signature of app-old),
// other-key.json, tampered.json, malformed-signature.json, older.json
// (0.0.9), equal.json (0.1.0), plain-http-download.json,
// missing-download.json, not-json.json, and hang-download.json,
// trickle-download.json, huge-download.json and endless-download.json, whose
// downloads the server holds up (see loopback_server.mjs); "/hang/<any>"
// never answers at all.
struct ReleaseFixture {
  TemporaryFolder folder;
  fs::path served;
  TestCertificates certificates;
  MinisignKeys keys;
  MinisignKeys other_keys;
  std::vector<std::uint8_t> old_app;
  std::vector<std::uint8_t> new_app;
  std::unique_ptr<LoopbackServer> server;

  std::string manifest_url(const std::string& name) const {
    return server->url("/manifests/" + name);
  }
};

std::unique_ptr<ReleaseFixture> make_release_fixture();

}  // namespace dovrel::update::testing
