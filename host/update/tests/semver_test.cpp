/*
 * Checks which texts parse as semantic versions and how parsed versions compare. Grammar cases
 * look only at whether a value comes back; the ordering tests parse first and then look at the
 * sign of the comparison.
 */
#include "semver.h"

#include <gtest/gtest.h>

#include <vector>

namespace dovrel::update {
namespace {

TEST(SemanticVersion, ReadsOnlyTheStrictGrammar) {
  struct Case {
    const char* text;
    bool valid;
  };
  // "0A" may start with a zero because it is not purely numeric, while "01" may not. The twenty
  // nines exceed the largest 64-bit value, 18446744073709551615, and must be refused rather than
  // wrapped.
  const std::vector<Case> cases = {
      {"0.1.0", true},
      {"10.20.30", true},
      {"1.0.0-alpha.1", true},
      {"1.0.0+build.7", true},
      {"1.0.0-rc.1+b.2", true},
      {"1.0.0-0A.is.legal", true},
      {"", false},
      {"1.0", false},
      {"1.0.0.0", false},
      {"v1.0.0", false},
      {"01.0.0", false},
      {"1.0.0-01", false},
      {"1.0.0-", false},
      {"1.0.0-a..b", false},
      {"1.0.0+", false},
      {"1.0.0-a_b", false},
      {" 1.0.0", false},
      {"99999999999999999999.0.0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_semantic_version(c.text).has_value(), c.valid) << c.text;
  }
}

TEST(SemanticVersion, OrdersByPrecedence) {
  // Each version comes strictly before the next one.
  const std::vector<const char*> ascending = {
      "0.0.9",       "0.1.0-rc.1",    "0.1.0",
      "0.1.1",       "0.2.0",         "0.10.0",
      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
      "1.0.0-rc.1",  "1.0.0",         "2.0.0",
  };
  // Compares neighbours only, 14 pairs for the 15 versions. Pairs such as 0.2.0 and 0.10.0, or
  // beta.2 and beta.11, fail if numbers are compared as text.
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    auto lower = parse_semantic_version(ascending[i]);
    auto higher = parse_semantic_version(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
    EXPECT_LT(compare_semantic_versions(*lower, *higher), 0)
        << ascending[i] << " < " << ascending[i + 1];
    // The swapped call catches a comparison that answers negative whatever the order.
    EXPECT_GT(compare_semantic_versions(*higher, *lower), 0)
        << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(SemanticVersion, IgnoresBuildMetadata) {
  auto plain = parse_semantic_version("0.1.0");
  auto built = parse_semantic_version("0.1.0+20261216");
  ASSERT_TRUE(plain && built);
  EXPECT_EQ(compare_semantic_versions(*plain, *built), 0);
}

}  // namespace
}  // namespace dovrel::update
