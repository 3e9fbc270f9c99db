/*
 * Fingerprints journal files with SHA-256 so that a caller can tell whether the disk still holds
 * what it expects. Relative paths are first checked and resolved by `resolve_journal_path`; the
 * bytes are then read through `platform` and hashed by `content_version`. `current_version` keeps
 * an absent file apart from one that cannot be read, and `differing_files` relies on that, while
 * `read_files` passes over both.
 */
#include "folder_versions.h"

#ifdef _WIN32
#include <windows.h>
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>

#include <algorithm>
#else
#include <glib.h>
#endif

#include "platform.h"
#include "utf8.h"

namespace dovrel {

#ifdef _WIN32
// The system's own SHA-256 (CNG), so the same bytes give the same version on both systems.
std::string content_version(std::string_view bytes) {
  unsigned char digest[32] = {};
  bool hashed = false;
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  // CNG calls return an NTSTATUS, where zero or more means success, hence the `>= 0` tests.
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0) {
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0) {
      hashed = true;
      // One call takes at most a ULONG of bytes.
      for (std::size_t offset = 0; hashed && offset < bytes.size();) {
        // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB. Empty input skips the loop and still gets
        // the digest of zero bytes.
        const auto size =
            static_cast<ULONG>(std::min<std::size_t>(bytes.size() - offset, 1u << 30));
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + offset));
        hashed = BCryptHashData(hash, data, size, 0) >= 0;
        offset += size;
      }
      hashed = hashed && BCryptFinishHash(hash, digest, sizeof digest, 0) >= 0;
      BCryptDestroyHash(hash);
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
  }
  // No version at all rather than a wrong one: an empty version never matches a file.
  if (!hashed) return {};
  static constexpr char digits[] = "0123456789abcdef";
  std::string version;
  version.reserve(64);
  for (unsigned char byte : digest) {
    // High half first: byte 0xAF becomes "af", so 32 bytes give 64 characters.
    version.push_back(digits[byte >> 4]);
    version.push_back(digits[byte & 15]);
  }
  return version;
}
#else
std::string content_version(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  // The returned string belongs to the checksum, so it is copied before the checksum is freed.
  std::string version = g_checksum_get_string(checksum);
  g_checksum_free(checksum);
  return version;
}
#endif

Result<std::optional<std::string>> current_version(const fs::path& path) {
  using platform::FileKind;
  const FileKind kind = platform::file_kind(path);
  if (kind == FileKind::missing) return std::optional<std::string>();
  auto bytes = platform::read_file(path);
  if (!bytes) {
    // Gone between the two calls: absent after all.
    if (platform::file_kind(path) == FileKind::missing) return std::optional<std::string>();
    // A file that is still there but cannot be read is a failure, not an absent file.
    return bytes.failure();
  }
  return std::optional<std::string>(content_version(bytes.value()));
}

Result<std::vector<std::string>> differing_files(const fs::path& root,
                                                 const std::vector<std::string>& paths,
                                                 const ExpectedVersions& expected) {
  std::vector<std::string> differing;
  for (const std::string& relative : paths) {
    auto path = resolve_journal_path(root, relative);
    if (!path) return path.failure();
    const auto expectation = expected.find(relative);
    // A path without an entry is an error, unlike an entry that holds nothing, which expects the
    // file to be absent.
    if (expectation == expected.end()) {
      return fail("The expected version of \"" + relative + "\" is missing.");
    }
    auto version = current_version(path.value());
    if (!version) return version.failure();
    // This compares optionals: absent matches an expected absence, while a file where none was
    // expected, or none where one was, counts as different.
    if (version.value() != expectation->second) differing.push_back(relative);
  }
  return differing;
}

Result<VersionedFiles> read_files(const fs::path& root, const std::vector<std::string>& paths) {
  VersionedFiles read;
  read.missing = platform::file_kind(root) == platform::FileKind::missing;
  for (const std::string& relative : paths) {
    auto path = resolve_journal_path(root, relative);
    if (!path) return path.failure();
    if (platform::file_kind(path.value()) != platform::FileKind::file) continue;
    auto bytes = platform::read_file(path.value());
    // Vanished or locked meanwhile: like `read_tree`, left out.
    if (!bytes) continue;
    // Hashed before the next line moves the bytes away, so text and version come from the same
    // read.
    read.versions[relative] = content_version(bytes.value());
    if (is_valid_utf8(bytes.value())) read.files[relative] = std::move(bytes).value();
  }
  return read;
}

std::map<std::string, std::string> versions_of(const FolderFiles& files) {
  std::map<std::string, std::string> versions;
  // Hashes the texts in memory; the disk is not read.
  for (const auto& [path, text] : files) versions[path] = content_version(text);
  return versions;
}

}  // namespace dovrel
