// Opening a web link in the user's default browser.
#pragma once

#include <string_view>

#include "result.h"
#include "settings.h"

namespace dovrel {

inline constexpr std::string_view kInvalidUrl = "Invalid url.";

// Trims white space around the link and hands it to the default browser when
// it begins with "https://" or "http://" (exactly, in lower case) and holds
// no NUL byte; any other link fails with "Invalid url.".
Status open_url(std::string_view url, const UriOpener& open_uri);

}  // namespace dovrel
