#include "utf8.h"

#include <cstdint>
#include <cstring>

namespace dovrel {
namespace {

// Decodes one code point at `at`. Answers its length in bytes, or 0 when the
// sequence is ill-formed; `bad_length` is then the length of the maximal
// ill-formed part to replace (at least 1).
std::size_t decode(std::string_view s, std::size_t at, char32_t& out, std::size_t& bad_length) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[at + i]); };
  const std::size_t left = s.size() - at;
  const std::uint8_t b0 = byte(0);
  bad_length = 1;
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t length;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;   // overlong
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;   // overlong
    if (b0 == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  char32_t value = b0 & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= left) return 0;
    const std::uint8_t b = byte(i);
    const std::uint8_t lo = i == 1 ? low : 0x80;
    const std::uint8_t hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) return 0;
    value = (value << 6) | (b & 0x3F);
    bad_length = i + 1;
  }
  out = value;
  return length;
}

bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Most text is ASCII: eight bytes at a time while none has its high bit.
    while (bytes.size() - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + at, sizeof word);
      if ((word & 0x8080808080808080ULL) != 0) break;
      at += 8;
    }
    if (at == bytes.size()) break;
    char32_t c;
    std::size_t bad;
    const std::size_t length = decode(bytes, at, c, bad);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    char32_t c;
    std::size_t bad;
    const std::size_t length = decode(bytes, at, c, bad);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      at += bad;
    } else {
      text.append(bytes.substr(at, length));
      at += length;
    }
  }
  return text;
}

std::string_view trim_unicode_space(std::string_view text) {
  // Leading: walk forward over whole code points.
  std::size_t start = 0;
  while (start < text.size()) {
    char32_t c;
    std::size_t bad;
    const std::size_t length = decode(text, start, c, bad);
    if (length == 0 || !is_unicode_space(c)) break;
    start += length;
  }
  // Trailing: find the start of the last code point and test it.
  std::size_t end = text.size();
  while (end > start) {
    std::size_t lead = end - 1;
    while (lead > start && (static_cast<std::uint8_t>(text[lead]) & 0xC0) == 0x80) --lead;
    char32_t c;
    std::size_t bad;
    const std::size_t length = decode(text, lead, c, bad);
    if (length != end - lead || !is_unicode_space(c)) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

}  // namespace dovrel
