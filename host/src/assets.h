// The page's files, compiled into the executable compressed (brotli on Linux,
// zlib on Windows), and the
// rules by which a request path finds one of them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace dovrel {

// One file of the page, keyed by its absolute URL path ("/index.html").
struct Asset {
  std::string_view path;
  const unsigned char* compressed;
  std::size_t compressed_size;
  std::size_t size;
};

using AssetTable = std::span<const Asset>;

// The table generated from the page build.
AssetTable builtin_assets();

// Every HTML answer carries this policy: the page loads only its own files.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; connect-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self' data:";

// What the host answers to a page request.
struct AssetResponse {
  std::string path;  // the table entry that answered
  std::string content_type;
  std::string body;
  bool is_html = false;  // HTML answers carry the content security policy
};

// The entry for a request path: one trailing "/" dropped, the empty path
// meaning "/index.html", then the path itself, the path followed by
// "/index.html", and otherwise "/index.html".
const Asset* find_asset(AssetTable table, std::string_view request_path);

// The content type that belongs to a file's extension.
std::string_view content_type_for(std::string_view path);

// The file's bytes, decompressed.
Result<std::string> decompress_asset(const Asset& asset);

// The answer to a request path, decompressed and typed.
Result<AssetResponse> serve_asset(AssetTable table, std::string_view request_path);

}  // namespace dovrel
