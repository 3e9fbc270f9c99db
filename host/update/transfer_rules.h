// Which addresses the update transfers may use, and the failure text of a
// release too large to take.
#pragma once

#include <cstdint>
#include <string>

namespace dovrel::update {

// True when url starts with "https://" (in any letter case).
bool is_https_url(const std::string& url);

// True when the update service may fetch from url: an HTTPS address, and in
// a build made for the Windows update tests (whose Wine cannot trust a test
// certificate authority) also plain HTTP to 127.0.0.1.
bool is_allowed_update_url(const std::string& url);

// The failure of a download whose answer is larger than max_bytes.
std::string too_large_text(std::uint64_t max_bytes);

}  // namespace dovrel::update
