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

std::vector<std::uint8_t> readBytes(const fs::path& path);
std::string readText(const fs::path& path);
void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes);
void writeText(const fs::path& path, const std::string& text);
std::string base64Of(const std::vector<std::uint8_t>& bytes);
std::string base64Of(const std::string& text);
std::string textOfBase64(const std::string& base64);

// Runs a shell command and fails the test when it does not exit with 0.
void runOrFail(const std::string& command);

// Runs program with one argument (an output file) and gives what it wrote.
std::string runAndReadOutput(const fs::path& program, const fs::path& outputFile);

struct MinisignKeys {
  fs::path publicKeyFile;
  fs::path secretKeyFile;
  // Base64 of the public-key file, the form the program is configured with.
  std::string publicKeyBase64;
};

MinisignKeys makeMinisignKeys(const fs::path& folder, const std::string& name);

// Signs file with minisign (prehashed, or the plain legacy form) and gives
// the base64 of the signature file, the form a manifest carries.
// Signs file; a non-empty trustedComment replaces minisign's own.
std::string signWithMinisign(const MinisignKeys& keys, const fs::path& file, bool legacy = false,
                             const std::string& trustedComment = "");

struct TestCertificates {
  fs::path authority;  // the CA certificate, to be trusted by the client
  fs::path certificate;
  fs::path key;
};

// A fresh CA and a certificate for 127.0.0.1 signed by it.
TestCertificates makeTestCertificates(const fs::path& folder);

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
int unusedLoopbackPort();

// Everything the service tests share: certificates, two key pairs, an old
// and a new build of a small program, and the loopback server serving
// "/app-new", "/app-old", "/app-tampered" and these manifests under
// "/manifests/": newer.json (0.2.0, signed), legacy.json (plain signature),
// chunked.json (no length), bad-signature.json (signature of app-old),
// other-key.json, tampered.json, malformed-signature.json, older.json
// (0.0.9), equal.json (0.1.0), plain-http-download.json,
// missing-download.json and not-json.json.
struct ReleaseFixture {
  TemporaryFolder folder;
  fs::path served;
  TestCertificates certificates;
  MinisignKeys keys;
  MinisignKeys otherKeys;
  std::vector<std::uint8_t> oldApp;
  std::vector<std::uint8_t> newApp;
  std::unique_ptr<LoopbackServer> server;

  std::string manifestUrl(const std::string& name) const { return server->url("/manifests/" + name); }
};

std::unique_ptr<ReleaseFixture> makeReleaseFixture();

}  // namespace dovrel::update::testing
