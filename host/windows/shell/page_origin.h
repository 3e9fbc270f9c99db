// Where the page lives in the web view: its origin, the address it starts at,
// and which addresses belong to it. The choice is made in page_origin() alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dovrel::windows {

struct PageOrigin {
  // "https://app.dovrel.invalid": scheme and host, no slash.
  std::wstring origin;
  // The filter WebResourceRequested answers for: every address of the origin.
  std::wstring filter;
  // The page itself.
  std::wstring start_page;
};

// The page's origin. An https origin answered through WebResourceRequested,
// on a host name that can never resolve (".invalid" is reserved): module
// scripts, fetch() and fonts behave on it as on any web site. A custom scheme
// (registered through the environment options) would be the other choice;
// reports say module scripts, fetch() and fonts can fail on one unless CORS
// headers and its allowed origins are set up, so it waits for a test on real
// Windows.
const PageOrigin& page_origin();

// The path of an address of the page's origin ("/assets/index.js"), without
// its query and fragment; nothing for any other address, however near
// (another scheme, port, host, or user name).
std::optional<std::string> own_path(std::wstring_view address);

// Whether an address belongs to the page's origin.
inline bool is_own_address(std::wstring_view address) { return own_path(address).has_value(); }

}  // namespace dovrel::windows
