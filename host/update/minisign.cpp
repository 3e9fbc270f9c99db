/*
 * Decodes minisign keys and signature files and checks their Ed25519 signatures with libsodium.
 * Both public verify functions end in verify_minisign_signature_of, which parses the signature
 * file, compares key ids, checks the main signature and then, in a four-line file, the global one.
 * A caller with the bytes in memory passes them to verify_minisign_signature. One that reads a
 * file in pieces feeds them to MinisignDigest in order, calls finish once and passes the digest to
 * verify_minisign_digest.
 */
#include "minisign.h"

#include <sodium.h>

#include <optional>
#include <string>
#include <vector>

namespace dovrel::update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
// The final space belongs to the prefix: what follows it is exactly the text the global signature
// covers.
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Four characters give at most three bytes, and the extra 3 covers the rounding down: 10
  // characters get room for 9 bytes.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium can stop at a character it cannot decode and still report
  // success, so the comparison with the end of text is what rejects trailing characters. None are
  // ignored, so even a line feed fails.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// Splits a text file into its lines; a final line feed ends the last line
// and carriage returns before line feeds are dropped.
std::vector<std::string_view> lines(std::string_view text) {
  // The lines are views into text, whose buffer must outlive them.
  std::vector<std::string_view> result;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    // Without a line feed end is npos and substr takes the whole rest. Blank lines are kept:
    // "a\n\nb" gives three lines.
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    result.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return result;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  // substr stops at the end of text, so a text shorter than prefix compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// sodium_init gives 1 when the library already runs, so repeated calls succeed; only a negative
// result is a failure.
bool ensure_sodium() { return sodium_init() >= 0; }

// A known_digest that is not null takes the place of hashing, and bytes may then be empty. It is
// used only for the prehashed form, so a caller that passes one must make sure of the form first.
Result<std::string> verify_minisign_signature_of(const MinisignPublicKey& key,
                                                 std::string_view signature_base64_of_file,
                                                 std::span<const std::uint8_t> bytes,
                                                 const std::array<std::uint8_t, 64>* known_digest) {
  if (!ensure_sodium()) return fail(kNoSignatureLibrary);
  auto file = decode_base64(signature_base64_of_file);
  if (!file) return fail(kMalformedSignature);
  // file_lines and the trusted comment point into this string, so the comment is copied before it
  // is returned.
  std::string text(file->begin(), file->end());
  auto file_lines = lines(text);
  while (!file_lines.empty() && file_lines.back().empty()) file_lines.pop_back();
  // Two lines are the comment and the signature; four add the trusted comment and its global
  // signature. Three would be half a pair and are refused.
  if ((file_lines.size() != 2 && file_lines.size() != 4) ||
      !starts_with(file_lines[0], kUntrustedPrefix)) {
    return fail(kMalformedSignature);
  }
  auto signature = decode_base64(file_lines[1]);
  // 74 bytes are 2 letters, 8 of key id and 64 of signature. The size is tested first, so the
  // fixed offsets below stay in range.
  if (!signature || signature->size() != 74 || (*signature)[0] != 'E')
    return fail(kMalformedSignature);
  bool prehashed = (*signature)[1] == 'D';
  if (!prehashed && (*signature)[1] != 'd') return fail(kMalformedSignature);
  // A differing id gives a clearer failure than a bad signature would. A matching id proves
  // nothing by itself; the check against the key does.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), signature->begin() + 2))
    return fail(kOtherKey);
  const std::uint8_t* signature_bytes = signature->data() + 10;

  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::span<const std::uint8_t> message = bytes;
  if (prehashed) {
    static_assert(crypto_generichash_BYTES_MAX == 64);
    if (known_digest != nullptr) {
      digest = *known_digest;
    } else {
      crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
    }
    // message only refers to digest, which is therefore declared outside this block.
    message = digest;
  }
  if (crypto_sign_verify_detached(signature_bytes, message.data(), message.size(),
                                  key.key.data()) != 0) {
    return fail(kBadSignature);
  }

  if (file_lines.size() == 4) {
    if (!starts_with(file_lines[2], kTrustedPrefix)) return fail(kMalformedSignature);
    std::string_view comment = file_lines[2].substr(kTrustedPrefix.size());
    auto global_signature = decode_base64(file_lines[3]);
    if (!global_signature || global_signature->size() != crypto_sign_BYTES)
      return fail(kMalformedSignature);
    // The global signature covers the 64 raw signature bytes followed by the comment without its
    // prefix, which ties the comment to this signature. A comment of 20 bytes makes 84 signed
    // bytes.
    std::vector<std::uint8_t> signed_part(signature_bytes, signature_bytes + crypto_sign_BYTES);
    signed_part.insert(signed_part.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global_signature->data(), signed_part.data(),
                                    signed_part.size(), key.key.data()) != 0) {
      return fail(kBadTrustedComment);
    }
    return std::string(comment);
  }
  // A caller cannot tell this result from that of a four-line file whose trusted comment is empty.
  return std::string();
}

}  // namespace

Status start_signature_library() {
  if (!ensure_sodium()) return fail(kNoSignatureLibrary);
  return Done{};
}

Result<MinisignPublicKey> read_minisign_public_key(std::string_view file_text) {
  auto file_lines = lines(file_text);
  if (file_lines.size() < 2 || !starts_with(file_lines[0], kUntrustedPrefix))
    return fail(kMalformedKey);
  auto bytes = decode_base64(file_lines[1]);
  // 42 bytes are 2 letters, 8 of key id and 32 of key. Keys carry "Ed" only; "ED" occurs in
  // signatures alone.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return fail(kMalformedKey);
  // Blank lines may follow the key, but no other text.
  for (std::size_t i = 2; i < file_lines.size(); ++i) {
    if (!file_lines[i].empty()) return fail(kMalformedKey);
  }
  MinisignPublicKey key;
  std::copy(bytes->begin() + 2, bytes->begin() + 10, key.key_id.begin());
  std::copy(bytes->begin() + 10, bytes->end(), key.key.begin());
  return key;
}

Result<MinisignPublicKey> decode_minisign_public_key(std::string_view base64_of_file) {
  auto file = decode_base64(base64_of_file);
  if (!file) return fail(kMalformedKey);
  return read_minisign_public_key(
      std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

MinisignDigest::MinisignDigest() {
  // The header reserves state_ as plain bytes without knowing libsodium's type, so a larger state
  // must stop the build here.
  static_assert(sizeof(crypto_generichash_state) <= sizeof(state_));
  ensure_sodium();
  crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_.data()), nullptr, 0,
                          crypto_generichash_BYTES_MAX);
}

void MinisignDigest::add(std::span<const std::uint8_t> bytes) {
  crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                            bytes.data(), bytes.size());
}

// Finalizing ends the hash state, so call this once and add nothing afterwards.
std::array<std::uint8_t, 64> MinisignDigest::finish() {
  static_assert(crypto_generichash_BYTES_MAX == 64);
  std::array<std::uint8_t, 64> digest{};
  crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                           digest.data(), digest.size());
  return digest;
}

// Looks only at the size and first two letters of the second line. True says nothing about the key
// or whether the signature verifies.
bool is_prehashed_minisign_signature(std::string_view signature_base64_of_file) {
  auto file = decode_base64(signature_base64_of_file);
  if (!file) return false;
  std::string text(file->begin(), file->end());
  auto file_lines = lines(text);
  if (file_lines.size() < 2) return false;
  auto signature = decode_base64(file_lines[1]);
  return signature && signature->size() == 74 && (*signature)[0] == 'E' && (*signature)[1] == 'D';
}

Result<std::string> verify_minisign_digest(const MinisignPublicKey& key,
                                           std::string_view signature_base64_of_file,
                                           const std::array<std::uint8_t, 64>& digest) {
  // Without this test a plain signature would be checked against the empty bytes passed below, and
  // digest would go unused.
  if (!is_prehashed_minisign_signature(signature_base64_of_file)) return fail(kMalformedSignature);
  return verify_minisign_signature_of(key, signature_base64_of_file, {}, &digest);
}

Result<std::string> verify_minisign_signature(const MinisignPublicKey& key,
                                              std::string_view signature_base64_of_file,
                                              std::span<const std::uint8_t> bytes) {
  return verify_minisign_signature_of(key, signature_base64_of_file, bytes, nullptr);
}

}  // namespace dovrel::update
