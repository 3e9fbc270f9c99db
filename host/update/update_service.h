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

// How far the transfers may go before they fail.
struct UpdateLimits {
  // The manifest: no byte for this long, or this long in all.
  long check_stall_seconds = 30;
  long check_timeout_seconds = 60;
  // The release: slower than download_low_speed_bytes_per_second for
  // download_low_speed_seconds, longer than download_timeout_seconds in all, or
  // larger than download_max_bytes (a release is about 1 MB).
  long download_low_speed_bytes_per_second = 1024;
  long download_low_speed_seconds = 30;
  long download_timeout_seconds = 30 * 60;
  std::uint64_t download_max_bytes = 256ull * 1024 * 1024;
};

struct UpdateSettings {
  // The manifest's address; it must use HTTPS.
  std::string endpoint;
  // Base64 of the public-key file that signs releases.
  std::string public_key;
  // The key of this program's entry under the manifest's "platforms".
  std::string platform;
  // The running version, compared with the manifest's.
  std::string current_version;
  // Trusted certificates for the transfers; empty means the system's store.
  std::string ca_bundle;
  // The file an update replaces: the program's own file.
  std::filesystem::path install_target;
  UpdateLimits limits{};
};

// What the page learns of a release the check found.
struct UpdateInfo {
  std::string version;
  std::string notes;
  std::string pub_date;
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

  // Verifies the kept download once more, from the very bytes written, and
  // replaces the program's file. A download that no longer passes is thrown
  // away; the next call downloads the release again before installing.
  Status install();

  // Abandons a running transfer (from any thread).
  void cancel() { cancelled_ = true; }

  const UpdateSettings& settings() const { return settings_; }

 private:
  void forget_download();

  UpdateSettings settings_;
  HttpsOptions https_;
  std::atomic<bool> cancelled_{false};
  std::optional<Release> release_;
  std::filesystem::path verified_file_;
  // The kept download failed its check at install and was thrown away.
  bool download_lost_ = false;
};

// Failure texts the page never shows but the tests and logs of a developer
// read; they are the service's own.
inline constexpr const char* kNoRelease = "No update has been found to download.";
inline constexpr const char* kNoDownload = "No verified update has been downloaded.";

}  // namespace dovrel::update
