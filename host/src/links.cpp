#include "links.h"

#include "utf8.h"

namespace dovrel {

Status open_url(std::string_view url, const UriOpener& open_uri) {
  const std::string_view link = trim_unicode_space(url);
  if (!link.starts_with("https://") && !link.starts_with("http://")) {
    return fail(std::string(kInvalidUrl));
  }
  // The handler would see the link cut short at a NUL byte: a different
  // link from the one the page asked for.
  if (link.find('\0') != std::string_view::npos) return fail(std::string(kInvalidUrl));
  return open_uri(std::string(link));
}

}  // namespace dovrel
