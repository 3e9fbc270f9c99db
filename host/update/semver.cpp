/*
 * Parses semantic versions strictly and orders them by precedence. Parsing cuts the text from the
 * right, first build metadata and then the pre-release, and leaves three core numbers. Comparison
 * relies on what parsing has ensured, above all that numeric identifiers have no leading zeros.
 */
#include "semver.h"

#include <algorithm>
#include <charconv>

namespace dovrel::update {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Accepts "0" but not "01" or an empty text; a number too large for 64 bits gives nothing.
std::optional<std::uint64_t> read_number(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Keeps empty parts, so "1..2" gives "1", "" and "2", and an empty text gives one empty part.
// Callers depend on this to reject stray dots.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find(separator, start);
    parts.push_back(
        s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Numeric identifiers are compared as text, so their size is unlimited: "9" comes before "10"
// because it is shorter. A numeric one comes before one with letters, and the rest follow
// character order.
int compare_identifiers(std::string_view a, std::string_view b) {
  bool a_numeric = is_digits(a);
  bool b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    // Numeric identifiers have no leading zeros, so length orders them first.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;
  int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  std::string_view rest = text;
  // The plus must be found before the dash, because build metadata may hold dashes:
  // "1.2.0+build-7" has no pre-release. The metadata is checked but not kept, as it has no part in
  // precedence.
  std::size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    for (std::string_view part : split(rest.substr(plus + 1), '.')) {
      if (!is_identifier(part)) return std::nullopt;
    }
    rest = rest.substr(0, plus);
  }
  std::string_view prerelease;
  bool has_prerelease = false;
  std::size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    prerelease = rest.substr(dash + 1);
    // Tells "1.0.0-" from "1.0.0": the first has one empty identifier and is rejected below.
    has_prerelease = true;
    rest = rest.substr(0, dash);
  }
  std::vector<std::string_view> core = split(rest, '.');
  if (core.size() != 3) return std::nullopt;
  SemanticVersion version;
  auto major = read_number(core[0]);
  auto minor = read_number(core[1]);
  auto patch = read_number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  if (has_prerelease) {
    for (std::string_view part : split(prerelease, '.')) {
      if (!is_identifier(part)) return std::nullopt;
      if (is_digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
      version.prerelease.emplace_back(part);
    }
  }
  return version;
}

// Gives -1, 0 or 1, decided by the first difference.
int compare_semantic_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A normal release comes after every pre-release of the same numbers.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    if (a.prerelease.empty() == b.prerelease.empty()) return 0;
    return a.prerelease.empty() ? 1 : -1;
  }
  std::size_t common = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < common; ++i) {
    int order = compare_identifiers(a.prerelease[i], b.prerelease[i]);
    if (order != 0) return order;
  }
  // With all shared identifiers equal, the shorter list comes first: 1.0.0-rc is before
  // 1.0.0-rc.1.
  if (a.prerelease.size() == b.prerelease.size()) return 0;
  return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

}  // namespace dovrel::update
