// libsodium on Windows: the registry's libsodium.dll (built with MSVC, no
// import library and no headers for MinGW) is loaded at the first use from
// the program's own folder, and from nowhere else, so that a missing or
// unloadable library fails the update's signature check with a message
// instead of stopping the program from starting, and a copy planted in the
// current folder or on the search path is never used. The functions the
// signature check calls are defined here and forward to the library's; the
// declarations are libsodium's own headers.
#include <windows.h>

#include <sodium.h>

#include <mutex>
#include <string>

namespace {

struct SodiumFunctions {
  decltype(&::sodium_init) init = nullptr;
  decltype(&::sodium_base642bin) base642bin = nullptr;
  decltype(&::crypto_generichash) generichash = nullptr;
  decltype(&::crypto_generichash_init) generichash_init = nullptr;
  decltype(&::crypto_generichash_update) generichash_update = nullptr;
  decltype(&::crypto_generichash_final) generichash_final = nullptr;
  decltype(&::crypto_sign_verify_detached) sign_verify_detached = nullptr;

  bool complete() const {
    return init && base642bin && generichash && generichash_init && generichash_update &&
           generichash_final && sign_verify_detached;
  }
};

// The folder of the running program, with a final separator.
std::wstring program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

template <typename Function>
void find(HMODULE library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// Loaded once and kept for the life of the process; empty when the library
// is missing or lacks a function.
const SodiumFunctions& sodium() {
  static SodiumFunctions functions;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::wstring folder = program_folder();
    if (folder.empty()) return;
    // The full path and LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | SYSTEM32: the
    // library's own imports (the C runtime) come from its folder or the
    // system's, never from the current folder or PATH.
    HMODULE library =
        LoadLibraryExW((folder + L"libsodium.dll").c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) return;
    SodiumFunctions found;
    find(library, "sodium_init", found.init);
    find(library, "sodium_base642bin", found.base642bin);
    find(library, "crypto_generichash", found.generichash);
    find(library, "crypto_generichash_init", found.generichash_init);
    find(library, "crypto_generichash_update", found.generichash_update);
    find(library, "crypto_generichash_final", found.generichash_final);
    find(library, "crypto_sign_verify_detached", found.sign_verify_detached);
    if (found.complete()) functions = found;
  });
  return functions;
}

}  // namespace

extern "C" {

int sodium_init(void) {
  const SodiumFunctions& f = sodium();
  return f.init != nullptr ? f.init() : -1;
}

int sodium_base642bin(unsigned char* const bin, const size_t bin_maxlen, const char* const b64,
                      const size_t b64_len, const char* const ignore, size_t* const bin_len,
                      const char** const b64_end, const int variant) {
  const SodiumFunctions& f = sodium();
  if (f.base642bin == nullptr) return -1;
  return f.base642bin(bin, bin_maxlen, b64, b64_len, ignore, bin_len, b64_end, variant);
}

int crypto_generichash(unsigned char* out, size_t outlen, const unsigned char* in,
                       unsigned long long inlen, const unsigned char* key, size_t keylen) {
  const SodiumFunctions& f = sodium();
  return f.generichash != nullptr ? f.generichash(out, outlen, in, inlen, key, keylen) : -1;
}

int crypto_generichash_init(crypto_generichash_state* state, const unsigned char* key,
                            const size_t keylen, const size_t outlen) {
  const SodiumFunctions& f = sodium();
  return f.generichash_init != nullptr ? f.generichash_init(state, key, keylen, outlen) : -1;
}

int crypto_generichash_update(crypto_generichash_state* state, const unsigned char* in,
                              unsigned long long inlen) {
  const SodiumFunctions& f = sodium();
  return f.generichash_update != nullptr ? f.generichash_update(state, in, inlen) : -1;
}

int crypto_generichash_final(crypto_generichash_state* state, unsigned char* out,
                             const size_t outlen) {
  const SodiumFunctions& f = sodium();
  return f.generichash_final != nullptr ? f.generichash_final(state, out, outlen) : -1;
}

int crypto_sign_verify_detached(const unsigned char* sig, const unsigned char* m,
                                unsigned long long mlen, const unsigned char* pk) {
  const SodiumFunctions& f = sodium();
  return f.sign_verify_detached != nullptr ? f.sign_verify_detached(sig, m, mlen, pk) : -1;
}

}  // extern "C"
