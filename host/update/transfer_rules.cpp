/*
 * Judges an address by its leading characters alone, through one shared prefix test, and words the
 * size-limit failure for the download.
 */
#include "transfer_rules.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace dovrel::update {
namespace {

#ifdef DOVREL_UPDATE_PLAIN_LOOPBACK_FOR_TESTS
constexpr bool kPlainLoopback = true;
#else
constexpr bool kPlainLoopback = false;
#endif

bool starts_with_folded(const std::string& text, std::string_view prefix) {
  if (text.size() <= prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

bool is_https_url(const std::string& url) { return starts_with_folded(url, "https://"); }

bool is_allowed_update_url(const std::string& url) {
  return is_https_url(url) || (kPlainLoopback && starts_with_folded(url, "http://127.0.0.1:"));
}

std::string too_large_text(std::uint64_t max_bytes) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // 268435456 gives "256 MiB", while 1500, no whole number of MiB, gives "1500 bytes".
  const std::string limit = max_bytes % kMiB == 0 ? std::to_string(max_bytes / kMiB) + " MiB"
                                                  : std::to_string(max_bytes) + " bytes";
  return "The update is larger than " + limit + ", more than any release may be.";
}

}  // namespace dovrel::update
