// Semantic versions ("1.4.0", "2.0.0-rc.1+build.5") and their precedence,
// which decides whether a release announces an update.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::update {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // Dot-separated pre-release identifiers; empty for a normal release.
  std::vector<std::string> prerelease;
};

// Reads a version in the strict semantic-version grammar: three numbers
// without leading zeros, an optional pre-release after "-" and optional build
// metadata after "+" (which takes no part in precedence). Anything else,
// including a leading "v", gives nothing.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Orders two versions by semantic-version precedence: negative when a comes
// before b, zero when they have the same precedence, positive otherwise.
int compare_semantic_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace dovrel::update
