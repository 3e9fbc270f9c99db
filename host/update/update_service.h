// The self-update service: finds a newer release in the signed manifest of
// the update endpoint, downloads it, verifies it against the configured
// public key and puts it in place of the program's own file. Its operations
// block; UpdateWorker runs them in the background.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "https_fetch.h"
#include "outcome.h"
#include "release_manifest.h"

namespace dovrel::update {

struct UpdateSettings {
  // The manifest's address; it must use HTTPS.
  std::string endpoint;
  // Base64 of the public-key file that signs releases.
  std::string publicKey;
  // The key of this program's entry under the manifest's "platforms".
  std::string platform;
  // The running version, compared with the manifest's.
  std::string currentVersion;
  // Trusted certificates for the transfers; empty means the system's store.
  std::string caBundle;
  // The file an update replaces: the program's own file.
  std::filesystem::path installTarget;
};

// What the page learns of a release the check found.
struct UpdateInfo {
  std::string version;
  std::string notes;
  std::string pubDate;
};

class UpdateService {
 public:
  explicit UpdateService(UpdateSettings settings);
  ~UpdateService();
  UpdateService(const UpdateService&) = delete;
  UpdateService& operator=(const UpdateService&) = delete;

  // Reads the manifest; gives the release when its version is newer than the
  // running one, else nothing. Forgets any earlier download.
  Result<std::optional<UpdateInfo>> check();

  // Downloads the release the last check found into a private temporary
  // file and verifies its signature; only a verified file is kept.
  Status download(const DownloadListener& listener);

  // Verifies the kept download once more and replaces the program's file.
  Status install();

  // Abandons a running transfer (from any thread).
  void cancel() { cancelled_ = true; }

  const UpdateSettings& settings() const { return settings_; }

 private:
  void forgetDownload();

  UpdateSettings settings_;
  HttpsOptions https_;
  std::atomic<bool> cancelled_{false};
  std::optional<Release> release_;
  std::filesystem::path verifiedFile_;
};

// Failure texts the page never shows but the tests and logs of a developer
// read; they are the service's own.
inline constexpr const char* kNoRelease = "No update has been found to download.";
inline constexpr const char* kNoDownload = "No verified update has been downloaded.";

}  // namespace dovrel::update
