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
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> key{};
};

// Reads a public-key file in its text form.
Result<MinisignPublicKey> readMinisignPublicKey(std::string_view fileText);

// Reads a public key stored as the base64 encoding of its text file, the
// form in which the program and release manifests carry keys and signatures.
Result<MinisignPublicKey> decodeMinisignPublicKey(std::string_view base64OfFile);

// Verifies that signatureBase64OfFile (the base64 encoding of a detached
// signature file) was made for exactly these bytes by the holder of key's
// secret key. Accepts the plain form ("Ed", the bytes are signed) and the
// prehashed form ("ED", their BLAKE2b-512 digest is signed); when the file
// has a trusted comment, its global signature must verify as well. Gives the
// verified trusted comment, empty when the file has none.
Result<std::string> verifyMinisignSignature(const MinisignPublicKey& key, std::string_view signatureBase64OfFile,
                               std::span<const std::uint8_t> bytes);

// The failure texts, shared with the tests.
inline constexpr const char* kMalformedKey = "The update public key is not a valid minisign public key.";
inline constexpr const char* kMalformedSignature = "The update signature is not a valid minisign signature.";
inline constexpr const char* kOtherKey = "The update was signed with another key.";
inline constexpr const char* kBadSignature = "The update signature does not match the downloaded file.";
inline constexpr const char* kBadTrustedComment = "The update signature's trusted comment does not verify.";

}  // namespace dovrel::update
