/*
 * Checks how a release manifest's JSON becomes a release for one platform. The reader's result has
 * two layers: the outer one tells whether the manifest was well formed, the inner one whether it
 * has an entry for the platform asked for. The tests cover a found entry, an absent one and a
 * table of malformed manifests.
 */
#include "release_manifest.h"

#include <gtest/gtest.h>

#include <vector>

namespace dovrel::update {
namespace {

TEST(ReleaseManifest, PicksThisPlatformsDownload) {
  auto read = read_release_manifest(R"({
    "version": "0.2.0", "notes": "Faster filing", "pub_date": "2026-12-16T10:00:00Z",
    "platforms": {
      "windows-x86_64": { "url": "https://example.test/win.msi", "signature": "d2lu" },
      "linux-x86_64": { "url": "https://example.test/dovrel", "signature": "bGludXg=" }
    }})",
                                    "linux-x86_64");
  ASSERT_TRUE(read) << read.error();
  // The outer check has to pass before value() is read, and this one before the release is
  // dereferenced.
  ASSERT_TRUE(read.value().has_value());
  const Release& release = *read.value();
  EXPECT_EQ(release.version, "0.2.0");
  EXPECT_EQ(release.notes, "Faster filing");
  EXPECT_EQ(release.pub_date, "2026-12-16T10:00:00Z");
  EXPECT_EQ(release.url, "https://example.test/dovrel");
  EXPECT_EQ(release.signature, "bGludXg=");
}

// An absent platform is a success with no value, not an error, even though the manifest names a
// version.
TEST(ReleaseManifest, GivesNothingWithoutAnEntryForThePlatform) {
  auto read = read_release_manifest(
      R"({"version": "9.0.0", "platforms": {"windows-x86_64": {"url": "https://x/y", "signature": "c2ln"}}})",
      "linux-x86_64");
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read.value().has_value());
}

TEST(ReleaseManifest, RefusesMalformedManifests) {
  struct Case {
    const char* name;
    const char* json;
    const char* message;
  };
  // A complete entry, so that in the case built from it the numeric date is the only thing wrong.
  const char* entry =
      R"("platforms": {"linux-x86_64": {"url": "https://x/y", "signature": "c2ln"}})";
  // Several cases have an empty platforms object and still expect a complaint about the version or
  // notes, so those fields are checked even when the platform has no entry.
  std::vector<Case> cases = {
      {"not JSON", "{version: 1", "not a JSON object"},
      {"an array", "[]", "not a JSON object"},
      {"no version", R"({"platforms": {}})", "no valid version"},
      {"version not text", R"({"version": 2, "platforms": {}})", "no valid version"},
      {"version not semantic", R"({"version": "v0.2", "platforms": {}})", "no valid version"},
      {"notes not text", R"({"version": "0.2.0", "notes": 5, "platforms": {}})", "notes or date"},
      {"no platforms", R"({"version": "0.2.0"})", "no platforms"},
      {"entry not an object", R"({"version": "0.2.0", "platforms": {"linux-x86_64": "x"}})",
       "not an object"},
      {"no signature",
       R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "https://x/y"}}})",
       "url and a signature"},
      {"empty url",
       R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "", "signature": "c2ln"}}})",
       "url and a signature"},
  };
  // The case added next keeps a pointer into this string, so it must stay alive and unchanged
  // until the loop ends.
  std::string with_entry = std::string(R"({"version": "0.2.0", "pub_date": 7, )") + entry + "}";
  cases.push_back({"date not text", with_entry.c_str(), "notes or date"});
  for (const Case& c : cases) {
    auto read = read_release_manifest(c.json, "linux-x86_64");
    ASSERT_FALSE(read) << c.name;
    // Looks for a fragment, so the rest of the message may be reworded without breaking the test.
    EXPECT_NE(read.error().find(c.message), std::string::npos) << c.name << ": " << read.error();
  }
}

}  // namespace
}  // namespace dovrel::update
