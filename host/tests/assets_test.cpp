/*
 * Checks how a request path finds its asset, how the asset is unpacked and how its content type is
 * chosen. The fixture compresses a few small files with Brotli into a table of the same form as
 * the real one, and the lookup and serving tests run against that table or a damaged copy of it.
 * The content type test needs no table.
 */
#include "assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dovrel {
namespace {

// A small table built the way the build step builds the real one.
class AssetRules : public ::testing::Test {
 protected:
  AssetRules() {
    add("/index.html", "<!doctype html><title>Dovrel</title>");
    add("/assets/app-1a2b.js", "console.log('page')");
    add("/assets/app-1a2b.css", "body{}");
    add("/docs/index.html", "<p>docs</p>");
    add("/favicon.svg", "<svg/>");
    add("/empty.txt", "");
    // Runs only after the last `add`: the entries point into the strings' own storage, and a
    // vector that grew later could move short strings and leave those pointers dangling.
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      table_.push_back(Asset{paths_[i], reinterpret_cast<const unsigned char*>(packed_[i].data()),
                             packed_[i].size(), sizes_[i]});
    }
  }

  void add(std::string path, const std::string& bytes) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
    std::string packed(size, '\0');
    // `size` goes in as the room available and comes out as the length written, which the resize
    // below cuts the buffer to.
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                          bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                          reinterpret_cast<std::uint8_t*>(packed.data()));
    packed.resize(size);
    paths_.push_back(std::move(path));
    packed_.push_back(std::move(packed));
    sizes_.push_back(bytes.size());
  }

  std::vector<std::string> paths_;
  std::vector<std::string> packed_;
  std::vector<std::size_t> sizes_;
  std::vector<Asset> table_;
};

// Lookup is case-sensitive and does not resolve "..", so "/Index.html" and "/../index.html" reach
// the page only as unknown paths.
TEST_F(AssetRules, RequestPathsFindTheirEntry) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/app-1a2b.js", "/assets/app-1a2b.js"},
      {"/assets/app-1a2b.js/", "/assets/app-1a2b.js"},  // one trailing slash dropped
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/docs//", "/index.html"},  // only one slash is dropped
      {"/assets", "/index.html"},
      {"/journal/2024-05-01", "/index.html"},  // unknown paths serve the page
      {"/Index.html", "/index.html"},
      {"/../index.html", "/index.html"},
  };
  for (const auto& [request, entry] : cases) {
    const Asset* asset = find_asset(table_, request);
    // Stops the test before a null entry is dereferenced below.
    ASSERT_NE(asset, nullptr) << request;
    EXPECT_EQ(asset->path, entry) << request;
  }
}

TEST_F(AssetRules, AnswersDecompressedWithTypeAndPolicyFlag) {
  auto page = serve_asset(table_, "/somewhere");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page.value().body, "<!doctype html><title>Dovrel</title>");
  EXPECT_EQ(page.value().content_type, "text/html; charset=utf-8");
  EXPECT_TRUE(page.value().is_html);

  auto script = serve_asset(table_, "/assets/app-1a2b.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script.value().body, "console.log('page')");
  EXPECT_FALSE(script.value().is_html);

  // An empty file is a successful answer with an empty body, not a failure.
  EXPECT_EQ(serve_asset(table_, "/empty.txt").value().body, "");
}

TEST_F(AssetRules, DamagedEntryFailsInsteadOfAnsweringGarbage) {
  // Copies the entries but not the bytes they point to, so only the recorded sizes may be altered
  // here. Entry 1 is the script, the second file added.
  std::vector<Asset> damaged = table_;
  damaged[1].compressed_size /= 2;
  EXPECT_FALSE(serve_asset(damaged, "/assets/app-1a2b.js"));
  // Restored first, so that the wrong size is the only fault in the next check.
  damaged[1] = table_[1];
  damaged[1].size += 1;  // the recorded size no longer matches
  EXPECT_FALSE(serve_asset(damaged, "/assets/app-1a2b.js"));
  // An empty table has no "/index.html" to fall back on.
  EXPECT_FALSE(serve_asset(AssetTable{}, "/"));
}

// The extension's case does not matter (".PNG"), and a dot in a folder name does not count:
// "/a.b/LICENSE" gets the general type.
TEST(ContentTypes, FollowTheExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/a.js", "text/javascript; charset=utf-8"},
      {"/assets/a.css", "text/css; charset=utf-8"},
      {"/favicon.svg", "image/svg+xml"},
      {"/assets/outfit-latin-400.woff2", "font/woff2"},
      {"/assets/outfit-latin-400.woff", "font/woff"},
      {"/icon.PNG", "image/png"},
      {"/manifest.json", "application/json"},
      {"/LICENSE", "application/octet-stream"},
      {"/a.b/LICENSE", "application/octet-stream"},
      {"/data.bin", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace dovrel
