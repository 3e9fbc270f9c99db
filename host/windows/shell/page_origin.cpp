#include "page_origin.h"

#include "platform_windows.h"

namespace dovrel::windows {

const PageOrigin& page_origin() {
  static const PageOrigin origin{L"https://app.dovrel.invalid", L"https://app.dovrel.invalid/*",
                                 L"https://app.dovrel.invalid/index.html"};
  return origin;
}

std::optional<std::string> own_path(std::wstring_view address) {
  const std::wstring& origin = page_origin().origin;
  if (!address.starts_with(origin)) return std::nullopt;
  std::wstring_view rest = address.substr(origin.size());
  // The origin itself, or a path right after it: "…invalid.evil", "…invalid:8080"
  // and "…invalid@evil" name other hosts.
  if (rest.empty()) return "/";
  if (rest.front() != L'/') return std::nullopt;
  rest = rest.substr(0, rest.find_first_of(L"?#"));
  return platform::windows::utf8_from_wide(rest);
}

}  // namespace dovrel::windows
