// UTF-8 checks shared by the services: files and paths are bytes on Linux,
// while everything the page sees is text.
#pragma once

#include <string>
#include <string_view>

namespace dovrel {

// The failure text for bytes that are not UTF-8.
inline constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). A NUL byte is valid text.
bool is_valid_utf8(std::string_view bytes);

// The bytes as text: every ill-formed sequence becomes U+FFFD, one for each
// maximal ill-formed part, so that valid text passes through unchanged.
std::string to_utf8_lossy(std::string_view bytes);

// The text without white space at either end, white space in the Unicode
// sense (the White_Space property), not only ASCII blanks.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace dovrel
