#include "update_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "minisign.h"
#include "self_replace.h"
#include "semver.h"

namespace dovrel::update {
namespace {

constexpr std::size_t kMaxManifestBytes = 1024 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

Result<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("Could not read the downloaded update.");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("Could not read the downloaded update.");
  return bytes;
}

// True when a trusted comment names this program, version and platform as
// its first three words, as releases write it.
bool namesRelease(std::string_view comment, const std::string& version, const std::string& platform) {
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
Status verifyRelease(const std::string& publicKey, const std::string& platform, const Release& release,
                     std::span<const std::uint8_t> bytes) {
  auto key = decodeMinisignPublicKey(publicKey);
  if (!key) return fail(key.error());
  auto comment = verifyMinisignSignature(key.value(), release.signature, bytes);
  if (!comment) return fail(comment.error());
  if (!namesRelease(comment.value(), release.version, platform)) {
    return fail("The update signature is not for version " + release.version + " on " + platform + ".");
  }
  return Done{};
}

}  // namespace

UpdateService::UpdateService(UpdateSettings settings) : settings_(std::move(settings)) {
  https_.caBundle = settings_.caBundle;
  https_.cancel = &cancelled_;
}

UpdateService::~UpdateService() { forgetDownload(); }

void UpdateService::forgetDownload() {
  if (!verifiedFile_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(verifiedFile_, ignored);
    verifiedFile_.clear();
  }
}

Result<std::optional<UpdateInfo>> UpdateService::check() {
  forgetDownload();
  release_.reset();
  auto running = parseSemanticVersion(settings_.currentVersion);
  if (!running) return fail("The running version is not a semantic version.");

  HttpsOptions options = https_;
  options.totalTimeoutSeconds = 60;
  auto text = fetchHttpsText(settings_.endpoint, options, kMaxManifestBytes);
  if (!text) return fail(text.error());
  auto manifest = readReleaseManifest(text.value(), settings_.platform);
  if (!manifest) return fail(manifest.error());
  const std::optional<Release>& release = manifest.value();
  if (!release) return std::optional<UpdateInfo>();
  auto offered = parseSemanticVersion(release->version);
  if (compareSemanticVersions(*offered, *running) <= 0) return std::optional<UpdateInfo>();
  if (!isHttpsUrl(release->url)) return fail("The update address must use HTTPS: " + release->url);
  release_ = release;
  return std::optional<UpdateInfo>(UpdateInfo{release->version, release->notes, release->pubDate});
}

Status UpdateService::download(const DownloadListener& listener) {
  forgetDownload();
  if (!release_) return fail(kNoRelease);

  std::string pathTemplate = (std::filesystem::temp_directory_path() / "dovrel-update-XXXXXX").string();
  int fd = ::mkostemp(pathTemplate.data(), O_CLOEXEC);
  if (fd < 0) return fail("Could not create a file for the update: " + std::string(std::strerror(errno)));
  std::filesystem::path path = pathTemplate;
  FileHandle file(::fdopen(fd, "wb"));
  if (!file) {
    ::close(fd);
    std::filesystem::remove(path);
    return fail("Could not create a file for the update.");
  }

  Status outcome = downloadHttpsFile(release_->url, https_, file.get(), listener);
  file.reset();
  if (outcome) {
    auto bytes = readWholeFile(path);
    outcome = bytes ? verifyRelease(settings_.publicKey, settings_.platform, *release_, bytes.value()) : Status(fail(bytes.error()));
  }
  if (!outcome) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return outcome;
  }
  verifiedFile_ = path;
  return Done{};
}

Status UpdateService::install() {
  if (!release_ || verifiedFile_.empty()) return fail(kNoDownload);
  auto bytes = readWholeFile(verifiedFile_);
  if (!bytes) return fail(bytes.error());
  // The file sat in the temporary folder since it was verified: what gets
  // installed is checked again, from the very bytes that are written.
  if (Status verified = verifyRelease(settings_.publicKey, settings_.platform, *release_, bytes.value()); !verified) {
    forgetDownload();
    return verified;
  }
  Status replaced = replaceExecutable(settings_.installTarget, bytes.value());
  if (replaced) {
    forgetDownload();
    release_.reset();
  }
  return replaced;
}

}  // namespace dovrel::update
