// A part of a file name no one else chose: twelve hexadecimal digits from the
// system's random numbers, for the update's files on Windows.
#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <string>

namespace dovrel::update {

inline std::wstring random_name_part() {
  unsigned char bytes[6] = {};
  BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  static constexpr wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring part;
  for (unsigned char byte : bytes) {
    part += kDigits[byte >> 4];
    part += kDigits[byte & 0xF];
  }
  return part;
}

}  // namespace dovrel::update
