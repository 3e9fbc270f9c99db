#include "minisign.h"

#include <sodium.h>

#include <optional>
#include <string>
#include <vector>

namespace dovrel::update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// Splits a text file into its lines; a final line feed ends the last line
// and carriage returns before line feeds are dropped.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    result.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return result;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ensureSodium() { return sodium_init() >= 0; }

}  // namespace

Result<MinisignPublicKey> readMinisignPublicKey(std::string_view fileText) {
  auto fileLines = lines(fileText);
  if (fileLines.size() < 2 || !startsWith(fileLines[0], kUntrustedPrefix)) return fail(kMalformedKey);
  auto bytes = decodeBase64(fileLines[1]);
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return fail(kMalformedKey);
  for (std::size_t i = 2; i < fileLines.size(); ++i) {
    if (!fileLines[i].empty()) return fail(kMalformedKey);
  }
  MinisignPublicKey key;
  std::copy(bytes->begin() + 2, bytes->begin() + 10, key.keyId.begin());
  std::copy(bytes->begin() + 10, bytes->end(), key.key.begin());
  return key;
}

Result<MinisignPublicKey> decodeMinisignPublicKey(std::string_view base64OfFile) {
  auto file = decodeBase64(base64OfFile);
  if (!file) return fail(kMalformedKey);
  return readMinisignPublicKey(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

Result<std::string> verifyMinisignSignature(const MinisignPublicKey& key, std::string_view signatureBase64OfFile,
                                            std::span<const std::uint8_t> bytes) {
  if (!ensureSodium()) return fail("The signature library could not start.");
  auto file = decodeBase64(signatureBase64OfFile);
  if (!file) return fail(kMalformedSignature);
  std::string text(file->begin(), file->end());
  auto fileLines = lines(text);
  while (!fileLines.empty() && fileLines.back().empty()) fileLines.pop_back();
  if ((fileLines.size() != 2 && fileLines.size() != 4) || !startsWith(fileLines[0], kUntrustedPrefix)) {
    return fail(kMalformedSignature);
  }
  auto signature = decodeBase64(fileLines[1]);
  if (!signature || signature->size() != 74 || (*signature)[0] != 'E') return fail(kMalformedSignature);
  bool prehashed = (*signature)[1] == 'D';
  if (!prehashed && (*signature)[1] != 'd') return fail(kMalformedSignature);
  if (!std::equal(key.keyId.begin(), key.keyId.end(), signature->begin() + 2)) return fail(kOtherKey);
  const std::uint8_t* signatureBytes = signature->data() + 10;

  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::span<const std::uint8_t> message = bytes;
  if (prehashed) {
    static_assert(crypto_generichash_BYTES_MAX == 64);
    crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
    message = digest;
  }
  if (crypto_sign_verify_detached(signatureBytes, message.data(), message.size(), key.key.data()) != 0) {
    return fail(kBadSignature);
  }

  if (fileLines.size() == 4) {
    if (!startsWith(fileLines[2], kTrustedPrefix)) return fail(kMalformedSignature);
    std::string_view comment = fileLines[2].substr(kTrustedPrefix.size());
    auto globalSignature = decodeBase64(fileLines[3]);
    if (!globalSignature || globalSignature->size() != crypto_sign_BYTES) return fail(kMalformedSignature);
    std::vector<std::uint8_t> signedPart(signatureBytes, signatureBytes + crypto_sign_BYTES);
    signedPart.insert(signedPart.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(globalSignature->data(), signedPart.data(), signedPart.size(),
                                    key.key.data()) != 0) {
      return fail(kBadTrustedComment);
    }
    return std::string(comment);
  }
  return std::string();
}

}  // namespace dovrel::update
