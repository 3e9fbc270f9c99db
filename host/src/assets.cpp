/*
 * Answers a page request from the compiled-in table in three steps: find an entry for the path,
 * decompress it into memory, and name its content type. An unknown path falls back to the index
 * page instead of failing, so a request fails only when the table has no index or the chosen entry
 * does not decompress to its recorded size. Nothing is cached or shared between calls: each
 * request decompresses its entry again.
 */
#include "assets.h"

// Linux builds compress the page with brotli; the Windows build with zlib,
// since Debian ships no brotli for MinGW (see docs/windows.md).
#ifdef DOVREL_ASSETS_ZLIB
#include <zlib.h>
#else
#include <brotli/decode.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

namespace dovrel {
namespace {

constexpr std::string_view kIndex = "/index.html";

// The result points into the table's own storage, so it is valid only as long as that storage.
const Asset* find_exact(AssetTable table, std::string_view path) {
  const auto found = std::find_if(table.begin(), table.end(),
                                  [&](const Asset& asset) { return asset.path == path; });
  return found == table.end() ? nullptr : &*found;
}

}  // namespace

const Asset* find_asset(AssetTable table, std::string_view request_path) {
  std::string path(request_path);
  // "/" becomes empty here and then "/index.html". "/help/" becomes "/help", which is tried as it
  // stands, then as "/help/index.html", and last gives way to the root index.
  if (path.ends_with('/')) path.pop_back();
  if (path.empty()) path = kIndex;
  if (const Asset* asset = find_exact(table, path)) return asset;
  if (const Asset* asset = find_exact(table, path + std::string(kIndex))) return asset;
  return find_exact(table, kIndex);
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension, though it
  // contains a dot.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string extension(path.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [ending, type] : kTypes) {
    if (ending == extension) return type;
  }
  return "application/octet-stream";
}

Result<std::string> decompress_asset(const Asset& asset) {
  // The decoder writes straight into this buffer, so it must have its full length beforehand.
  // `size` goes in as the capacity and comes back as the number of bytes written.
  std::string bytes(asset.size, '\0');
#ifdef DOVREL_ASSETS_ZLIB
  uLongf size = static_cast<uLongf>(asset.size);
  const bool decoded = uncompress(reinterpret_cast<Bytef*>(bytes.data()), &size, asset.compressed,
                                  static_cast<uLong>(asset.compressed_size)) == Z_OK;
#else
  std::size_t size = asset.size;
  const bool decoded = BrotliDecoderDecompress(asset.compressed_size, asset.compressed, &size,
                                               reinterpret_cast<std::uint8_t*>(bytes.data())) ==
                       BROTLI_DECODER_RESULT_SUCCESS;
#endif
  // A stream longer than the recorded size makes the decoder fail; a shorter one decodes well and
  // is caught only by comparing the sizes.
  if (!decoded || size != asset.size) {
    return fail("The page file " + std::string(asset.path) + " is damaged.");
  }
  return bytes;
}

Result<AssetResponse> serve_asset(AssetTable table, std::string_view request_path) {
  const Asset* asset = find_asset(table, request_path);
  if (asset == nullptr) return fail("The page has no index.html.");
  auto body = decompress_asset(*asset);
  if (!body) return body.failure();
  // The type follows the entry that answered, not the request: "/settings" answered by
  // "/index.html" must be sent as HTML.
  const std::string_view type = content_type_for(asset->path);
  return AssetResponse{std::string(asset->path), std::string(type), std::move(body).value(),
                       type.starts_with("text/html")};
}

}  // namespace dovrel
