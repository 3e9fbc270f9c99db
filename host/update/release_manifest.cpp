/*
 * Turns manifest text into the release for one platform, checking from the outside in and
 * answering with the first failure found. The version and texts are checked before the platform is
 * looked up, so a bad version fails even when the platform has no entry. Entries of other
 * platforms are not examined.
 */
#include "release_manifest.h"

#include <nlohmann/json.hpp>

#include "semver.h"

namespace dovrel::update {
namespace {

using nlohmann::json;

// A missing or null member counts as empty text; nothing is given only for a value of another
// type.
std::optional<std::string> optional_text(const json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::string();
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

Result<std::optional<Release>> read_release_manifest(std::string_view text,
                                                     std::string_view platform) {
  // With exceptions off, malformed text yields a discarded value, which the next check catches.
  json manifest = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (manifest.is_discarded() || !manifest.is_object()) {
    return fail("The release manifest is not a JSON object.");
  }
  auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string() ||
      !parse_semantic_version(version->get<std::string>())) {
    return fail("The release manifest has no valid version.");
  }
  auto notes = optional_text(manifest, "notes");
  auto pub_date = optional_text(manifest, "pub_date");
  if (!notes || !pub_date) return fail("The release manifest's notes or date are not text.");

  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) {
    return fail("The release manifest has no platforms.");
  }
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end()) return std::optional<Release>();
  if (!entry->is_object()) return fail("The release manifest's platform entry is not an object.");
  auto url = entry->find("url");
  auto signature = entry->find("signature");
  if (url == entry->end() || !url->is_string() || url->get<std::string>().empty() ||
      signature == entry->end() || !signature->is_string() ||
      signature->get<std::string>().empty()) {
    return fail("The release manifest's platform entry needs a url and a signature.");
  }
  // The url and signature are known here only to be non-empty strings; neither the url's scheme
  // nor the signature's encoding has been examined.
  return std::optional<Release>(Release{version->get<std::string>(), *notes, *pub_date,
                                        url->get<std::string>(), signature->get<std::string>()});
}

}  // namespace dovrel::update
