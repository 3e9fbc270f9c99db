// The release manifest the update endpoint answers with:
//   { "version", "notes", "pub_date",
//     "platforms": { "<platform>": { "url", "signature" } } }
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "outcome.h"

namespace dovrel::update {

// One release as it applies to this program's platform.
struct Release {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  // Base64 of the detached signature file of the download.
  std::string signature;
};

// Reads a manifest and picks this platform's download. A manifest that is
// not JSON, has no valid version or has a malformed entry for the platform
// is a failure; a manifest without an entry for the platform gives nothing,
// since it offers nothing this program could install.
Result<std::optional<Release>> read_release_manifest(std::string_view json,
                                                     std::string_view platform);

}  // namespace dovrel::update
