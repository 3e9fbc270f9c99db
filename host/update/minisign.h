// Ed25519 signatures in the text formats of minisign: a public-key file
// (a comment line and a base64 line holding "Ed", an 8-byte key id and the
// 32-byte key) and a detached signature file (a comment line, a base64 line
// holding "Ed" or "ED", the key id and the 64-byte signature, and usually a
// trusted comment with a global signature over the signature and comment).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "outcome.h"

namespace dovrel::update {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Starts the signature library (on Windows: loads it), once; fails with
// kNoSignatureLibrary when it cannot. Every other function here needs it.
Status start_signature_library();

// Reads a public-key file in its text form.
Result<MinisignPublicKey> read_minisign_public_key(std::string_view file_text);

// Reads a public key stored as the base64 encoding of its text file, the
// form in which the program and release manifests carry keys and signatures.
Result<MinisignPublicKey> decode_minisign_public_key(std::string_view base64_of_file);

// Verifies that signature_base64_of_file (the base64 encoding of a detached
// signature file) was made for exactly these bytes by the holder of key's
// secret key. Accepts the plain form ("Ed", the bytes are signed) and the
// prehashed form ("ED", their BLAKE2b-512 digest is signed); when the file
// has a trusted comment, its global signature must verify as well. Gives the
// verified trusted comment, empty when the file has none.
Result<std::string> verify_minisign_signature(const MinisignPublicKey& key,
                                              std::string_view signature_base64_of_file,
                                              std::span<const std::uint8_t> bytes);

// The BLAKE2b-512 digest that a prehashed signature signs, taken from the
// bytes piece by piece so that a file never has to be held whole.
class MinisignDigest {
 public:
  MinisignDigest();
  void add(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, 64> finish();

 private:
  alignas(64) std::array<std::uint8_t, 384> state_{};
};

// Whether the signature file is of the prehashed form, which can be checked
// against a digest alone; false for the plain form or an unreadable file.
bool is_prehashed_minisign_signature(std::string_view signature_base64_of_file);

// Verifies a prehashed signature against the digest of the signed bytes, as
// verify_minisign_signature does against the bytes; a signature of the plain
// form fails with kMalformedSignature.
Result<std::string> verify_minisign_digest(const MinisignPublicKey& key,
                                           std::string_view signature_base64_of_file,
                                           const std::array<std::uint8_t, 64>& digest);

// The failure texts, shared with the tests.
inline constexpr const char* kNoSignatureLibrary = "The signature library could not start.";
inline constexpr const char* kMalformedKey =
    "The update public key is not a valid minisign public key.";
inline constexpr const char* kMalformedSignature =
    "The update signature is not a valid minisign signature.";
inline constexpr const char* kOtherKey = "The update was signed with another key.";
inline constexpr const char* kBadSignature =
    "The update signature does not match the downloaded file.";
inline constexpr const char* kBadTrustedComment =
    "The update signature's trusted comment does not verify.";

}  // namespace dovrel::update
