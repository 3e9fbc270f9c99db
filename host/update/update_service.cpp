#include "update_service.h"

#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "minisign.h"
#include "private_file.h"
#include "self_replace.h"
#include "semver.h"

namespace dovrel::update {
namespace {

constexpr std::size_t kMaxManifestBytes = 1024 * 1024;

// A signature of the plain form covers the whole file, which must then be
// held in memory to be checked; releases are signed prehashed, and a plain
// one is accepted only up to this size.
constexpr std::uint64_t kPlainFormMaxBytes = 16 * 1024 * 1024;

constexpr const char* kCannotRead = "Could not read the downloaded update.";
constexpr const char* kPlainFormTooLarge =
    "The update is too large for a signature of the plain form.";

// Reads the open file from where it stands to its end, handing each piece to
// `use`, which answers false to stop (its own failure is then answered).
Status read_pieces(std::FILE* file,
                   const std::function<Status(std::span<const std::uint8_t>)>& use) {
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    if (got > 0) {
      if (Status used = use(std::span(buffer.data(), got)); !used) return used;
    }
    if (got < buffer.size()) return std::ferror(file) ? fail(kCannotRead) : Status(Done{});
  }
}

// True when a trusted comment names this program, version and platform as
// its first three words, as releases write it.
bool names_release(std::string_view comment, const std::string& version,
                   const std::string& platform) {
  std::vector<std::string_view> words;
  while (words.size() < 3) {
    std::size_t end = comment.find(' ');
    words.push_back(comment.substr(0, end));
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
  return words.size() == 3 && words[0] == "dovrel" && words[1] == version && words[2] == platform;
}

// The manifest's version is not signed, only the file and the signature's
// trusted comment are: the comment must name the offered version, or an
// older signed build could be served as a newer one.
Status accept_comment(const Result<std::string>& comment, const std::string& platform,
                      const Release& release) {
  if (!comment) return fail(comment.error());
  if (!names_release(comment.value(), release.version, platform)) {
    return fail("The update signature is not for version " + release.version + " on " + platform +
                ".");
  }
  return Done{};
}

// Verifies the open release file, from its start, against the release's
// signature, handing every piece read to `copy` as well (when given). A
// prehashed signature is checked against a digest taken piece by piece, so
// the file is never held whole; a plain one needs the whole file, which is
// then read into memory (up to kPlainFormMaxBytes) and copied once verified.
Status verify_release_file(const std::string& public_key, const std::string& platform,
                           const Release& release, std::FILE* file, const AppendBytes* copy) {
  if (Status started = start_signature_library(); !started) return started;
  auto key = decode_minisign_public_key(public_key);
  if (!key) return fail(key.error());
  if (std::fseek(file, 0, SEEK_SET) != 0) return fail(kCannotRead);
  if (is_prehashed_minisign_signature(release.signature)) {
    MinisignDigest digest;
    Status read = read_pieces(file, [&](std::span<const std::uint8_t> piece) -> Status {
      digest.add(piece);
      if (copy != nullptr && !(*copy)(piece)) return fail("");
      return Done{};
    });
    if (!read) return read;
    return accept_comment(verify_minisign_digest(key.value(), release.signature, digest.finish()),
                          platform, release);
  }
  std::vector<std::uint8_t> bytes;
  Status read = read_pieces(file, [&](std::span<const std::uint8_t> piece) -> Status {
    if (bytes.size() + piece.size() > kPlainFormMaxBytes) return fail(kPlainFormTooLarge);
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    return Done{};
  });
  if (!read) return read;
  Status verified = accept_comment(verify_minisign_signature(key.value(), release.signature, bytes),
                                   platform, release);
  if (!verified) return verified;
  if (copy != nullptr && !(*copy)(bytes)) return fail("");
  return Done{};
}

HttpsOptions check_options(HttpsOptions options, const UpdateLimits& limits) {
  options.stall_seconds = limits.check_stall_seconds;
  options.total_timeout_seconds = limits.check_timeout_seconds;
  return options;
}

HttpsOptions download_options(HttpsOptions options, const UpdateLimits& limits) {
  options.low_speed_bytes_per_second = limits.download_low_speed_bytes_per_second;
  options.stall_seconds = limits.download_low_speed_seconds;
  options.total_timeout_seconds = limits.download_timeout_seconds;
  options.max_bytes = limits.download_max_bytes;
  return options;
}

}  // namespace

UpdateService::UpdateService(UpdateSettings settings) : settings_(std::move(settings)) {
  https_.ca_bundle = settings_.ca_bundle;
  https_.cancel = &cancelled_;
}

UpdateService::~UpdateService() { forget_download(); }

void UpdateService::forget_download() {
  download_lost_ = false;
  if (!verified_file_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(verified_file_, ignored);
    verified_file_.clear();
  }
}

Result<std::optional<UpdateInfo>> UpdateService::check() {
  forget_download();
  release_.reset();
  auto running = parse_semantic_version(settings_.current_version);
  if (!running) return fail("The running version is not a semantic version.");

  auto text = fetch_https_text(settings_.endpoint, check_options(https_, settings_.limits),
                               kMaxManifestBytes);
  if (!text) return fail(text.error());
  auto manifest = read_release_manifest(text.value(), settings_.platform);
  if (!manifest) return fail(manifest.error());
  const std::optional<Release>& release = manifest.value();
  if (!release) return std::optional<UpdateInfo>();
  auto offered = parse_semantic_version(release->version);
  if (compare_semantic_versions(*offered, *running) <= 0) return std::optional<UpdateInfo>();
  if (!is_allowed_update_url(release->url))
    return fail("The update address must use HTTPS: " + release->url);
  release_ = release;
  return std::optional<UpdateInfo>(UpdateInfo{release->version, release->notes, release->pub_date});
}

Status UpdateService::download(const DownloadListener& listener) {
  forget_download();
  if (!release_) return fail(kNoRelease);

  std::error_code no_temporary_folder;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(no_temporary_folder);
  if (no_temporary_folder)
    return fail("Could not create a file for the update: " + no_temporary_folder.message());
  auto created = create_private_file(folder, "dovrel-update-");
  if (!created) return fail(created.error());
  const std::filesystem::path path = created.value().path;
  FileHandle file = std::move(created.value().file);

  Status outcome = download_https_file(release_->url, download_options(https_, settings_.limits),
                                       file.get(), listener);
  if (outcome) {
    outcome = verify_release_file(settings_.public_key, settings_.platform, *release_, file.get(),
                                  nullptr);
  }
  file.reset();
  if (!outcome) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return outcome;
  }
  verified_file_ = path;
  return Done{};
}

Status UpdateService::install() {
  if (!release_) return fail(kNoDownload);
  // The kept download failed its second check at an earlier attempt and was
  // thrown away: a fresh download may well pass.
  if (verified_file_.empty() && download_lost_) {
    if (Status again = download([](const DownloadEvent&) {}); !again) {
      download_lost_ = true;
      return again;
    }
  }
  if (verified_file_.empty()) return fail(kNoDownload);
  // The file sat in the temporary folder since it was verified: what gets
  // installed is checked again, from the very bytes that are written.
  Status installed = fail(kCannotRead);
  bool kept_file_failed = true;
  FileHandle file = open_private_file(verified_file_);
  if (file) {
    kept_file_failed = false;
    installed =
        replace_executable_with(settings_.install_target, [&](const AppendBytes& append) -> Status {
          bool write_failed = false;
          const AppendBytes copy = [&](std::span<const std::uint8_t> piece) {
            write_failed = !append(piece);
            return !write_failed;
          };
          Status checked = verify_release_file(settings_.public_key, settings_.platform, *release_,
                                               file.get(), &copy);
          kept_file_failed = !checked && !write_failed;
          return checked;
        });
  }
  // Closed before the file may be removed: Windows removes no open file.
  file.reset();
  if (installed) {
    forget_download();
    release_.reset();
  } else if (kept_file_failed) {
    // The kept file no longer passes (or is gone): it is thrown away, and
    // the next attempt downloads the release again.
    forget_download();
    download_lost_ = true;
  }
  return installed;
}

}  // namespace dovrel::update
