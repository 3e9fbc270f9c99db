// The Windows backend of the platform seam: paths are UTF-16 inside and
// UTF-8 at the page's border, the user's folders are known folders, files are
// swapped in with ReplaceFileW, and every failure is the system's own text
// (FormatMessageW) followed by " (os error N)".
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cwctype>
#include <vector>

#include "platform.h"
#include "platform_windows.h"

namespace dovrel::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A path with a NUL character would be cut short by every system call; such
// a path is refused as an invalid name instead of naming another file.
bool has_nul(const fs::path& path) { return path.native().find(L'\0') != std::wstring::npos; }

Failure os_failure(DWORD error) { return fail(os_error_text(static_cast<int>(error))); }

Failure last_os_failure() { return os_failure(::GetLastError()); }

// A kernel object handle closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes now and reports the close's own failure (a late write error).
  bool close() {
    const BOOL closed = ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed != 0;
  }

 private:
  HANDLE handle_;
};

// A folder listing closed when it goes out of scope.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  ~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Memory the shell allocated for an answer.
class ShellText {
 public:
  ShellText() = default;
  ShellText(const ShellText&) = delete;
  ShellText& operator=(const ShellText&) = delete;
  ~ShellText() { ::CoTaskMemFree(text_); }
  PWSTR* out() { return &text_; }
  PCWSTR get() const { return text_; }

 private:
  PWSTR text_ = nullptr;
};

// Opens what the path names, links followed, for looking at it only.
HANDLE open_for_attributes(const fs::path& path) {
  return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileKind kind_of_open(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return FileKind::missing;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::folder;
  return ::GetFileType(handle) == FILE_TYPE_DISK ? FileKind::file : FileKind::other;
}

Status write_all(HANDLE handle, std::string_view bytes) {
  constexpr std::size_t kChunk = 1 << 30;
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(std::min(bytes.size(), kChunk));
    if (!::WriteFile(handle, bytes.data(), size, &written, nullptr)) return last_os_failure();
    bytes.remove_prefix(written);
  }
  return done();
}

// The whole contents of an open file, through `buffer`, which is kept from
// file to file so that reading many small files allocates once.
bool read_open_file(HANDLE handle, std::string& buffer, std::string& bytes) {
  std::size_t got = 0;
  for (;;) {
    if (got == buffer.size()) buffer.resize(buffer.size() * 2);
    const std::size_t room = std::min<std::size_t>(buffer.size() - got, 1 << 30);
    DWORD n = 0;
    if (!::ReadFile(handle, buffer.data() + got, static_cast<DWORD>(room), &n, nullptr)) {
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  bytes.assign(buffer.data(), got);
  return true;
}

// Removes the entry at the path itself: a file, or a link to a file or a
// folder; never what a link names, never a real folder. An entry that has
// vanished meanwhile counts as removed.
bool remove_entry(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return ::RemoveDirectoryW(path.c_str()) != 0;
  }
  return ::DeleteFileW(path.c_str()) != 0;
}

std::optional<fs::path> known_folder(REFKNOWNFOLDERID id) {
  ShellText folder;
  if (FAILED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, folder.out()))) {
    return std::nullopt;
  }
  if (folder.get() == nullptr || *folder.get() == L'\0') return std::nullopt;
  return fs::path(folder.get());
}

// The text with every lone surrogate replaced by U+FFFD.
std::wstring without_lone_surrogates(std::wstring_view text) {
  std::wstring clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      clean.push_back(c);
      clean.push_back(text[++i]);
    } else if (high || low) {
      clean.push_back(0xFFFD);
    } else {
      clean.push_back(c);
    }
  }
  return clean;
}

}  // namespace

namespace windows {

std::wstring wide_from_utf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::optional<std::string> strict_utf8_from_wide(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size,
                                           nullptr, 0, nullptr, nullptr);
  if (length == 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, utf8.data(), length,
                        nullptr, nullptr);
  return utf8;
}

std::string utf8_from_wide(std::wstring_view text) {
  if (auto utf8 = strict_utf8_from_wide(text)) return *utf8;
  return strict_utf8_from_wide(without_lone_surrogates(text)).value_or(std::string());
}

std::wstring quoted_argument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  // Backslashes are literal except before a quote, so those before a quote
  // and before the closing quote are doubled.
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

Status start_program(const fs::path& program, std::wstring_view argument) {
  if (has_nul(program) || argument.find(L'\0') != std::wstring_view::npos) {
    return os_failure(ERROR_INVALID_PARAMETER);
  }
  std::wstring command_line = quoted_argument(program.native()) + L" " + quoted_argument(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
    return last_os_failure();
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return done();
}

fs::path explorer_program() {
  std::wstring folder(MAX_PATH, L'\0');
  UINT length = ::GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (length > folder.size()) {
    folder.resize(length);
    length = ::GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  folder.resize(length);
  return fs::path(folder) / L"explorer.exe";
}

}  // namespace windows

std::string os_error_text(int error_number) {
  PWSTR buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error_number), 0, reinterpret_cast<PWSTR>(&buffer), 0, nullptr);
  std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
  ::LocalFree(buffer);
  // The system's texts end with a line break.
  while (!text.empty() && std::iswspace(text.back())) text.pop_back();
  const std::string description = text.empty() ? "Unknown error" : windows::utf8_from_wide(text);
  return description + " (os error " + std::to_string(error_number) + ")";
}

fs::path path_from_text(std::string_view text) { return fs::path(windows::wide_from_utf8(text)); }

std::string path_text(const fs::path& path) { return windows::utf8_from_wide(path.native()); }

std::tm local_time(std::time_t moment) {
  std::tm local{};
  ::localtime_s(&local, &moment);
  return local;
}

FileKind file_kind(const fs::path& path) {
  if (path.empty() || has_nul(path)) return FileKind::missing;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::missing;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::folder : FileKind::file;
  }
  Handle target(open_for_attributes(path));
  if (!target.valid()) return FileKind::missing;
  return kind_of_open(target.get());
}

Status create_folders(const fs::path& path) {
  if (has_nul(path)) return os_failure(ERROR_INVALID_NAME);
  // The missing folders from the innermost outwards, then made outermost first.
  std::vector<fs::path> missing;
  for (fs::path at = path; !at.empty() && file_kind(at) == FileKind::missing;) {
    missing.push_back(at);
    const fs::path parent = at.parent_path();
    if (parent == at) break;
    at = parent;
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (!::CreateDirectoryW(folder->c_str(), nullptr)) {
      const DWORD error = ::GetLastError();
      // Made meanwhile by someone else: fine.
      if (error == ERROR_ALREADY_EXISTS && file_kind(*folder) == FileKind::folder) continue;
      return os_failure(error);
    }
  }
  if (!path.empty() && file_kind(path) != FileKind::folder) return os_failure(ERROR_ALREADY_EXISTS);
  return done();
}

Result<std::string> read_file(const fs::path& path) {
  if (has_nul(path)) return os_failure(ERROR_INVALID_NAME);
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_os_failure();
  std::string bytes;
  LARGE_INTEGER size;
  if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return last_os_failure();
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

Status write_file(const fs::path& path, std::string_view bytes, bool flush) {
  if (has_nul(path)) return os_failure(ERROR_INVALID_NAME);
  // Creating anew never opens what is already there, and with the reparse
  // flag a link at the name is never followed. Whatever is there is removed
  // (a link itself, not what it names); someone who keeps putting entries
  // back gets a failure, not a write elsewhere. A real folder stays and fails.
  const auto create = [&] {
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  };
  const auto taken = [](DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
  };
  constexpr int kAttempts = 3;
  HANDLE handle = create();
  for (int attempt = 1;
       handle == INVALID_HANDLE_VALUE && taken(::GetLastError()) && attempt < kAttempts;
       ++attempt) {
    if (!remove_entry(path)) return last_os_failure();
    handle = create();
  }
  Handle file(handle);
  if (!file.valid()) return last_os_failure();
  // A device name (CON, NUL, COM1, …) opens the device, not a new file.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return os_failure(ERROR_INVALID_NAME);
  if (auto written = write_all(file.get(), bytes); !written) return written;
  if (flush && !::FlushFileBuffers(file.get())) return last_os_failure();
  if (!file.close()) return last_os_failure();
  return done();
}

Status flush_file_system(const fs::path& path) {
  // Flushing a whole volume needs administrator rights; the caller then
  // flushes the files one by one.
  (void)path;
  return os_failure(ERROR_NOT_SUPPORTED);
}

Status flush_file(const fs::path& path) {
  if (has_nul(path)) return os_failure(ERROR_INVALID_NAME);
  Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_os_failure();
  if (!::FlushFileBuffers(file.get())) return last_os_failure();
  return done();
}

Status replace_file(const fs::path& replacement, const fs::path& target, const fs::path& backup,
                    bool keep_backup) {
  if (has_nul(replacement) || has_nul(target) || has_nul(backup)) {
    return os_failure(ERROR_INVALID_NAME);
  }
  // A folder is never replaced by a file: Windows refuses to; Wine's
  // ReplaceFileW would move the folder aside to the backup name.
  if (file_kind(target) == FileKind::folder) return os_failure(ERROR_ACCESS_DENIED);
  // A backup left by an interrupted earlier write, or a link planted at its
  // name, goes first (the link itself, never what it names); a real folder
  // there stays and makes the replace fail.
  if (::GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES) remove_entry(backup);
  if (::ReplaceFileW(target.c_str(), replacement.c_str(), backup.c_str(), 0, nullptr, nullptr)) {
    if (!keep_backup) ::DeleteFileW(backup.c_str());
    return done();
  }
  const DWORD error = ::GetLastError();
  // A replace that failed halfway can leave the old contents under the
  // backup name only: they go back to the target's name.
  if (file_kind(target) == FileKind::missing && file_kind(backup) == FileKind::file) {
    if (!::MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      ::CopyFileW(backup.c_str(), target.c_str(), FALSE);
    }
  }
  return os_failure(error);
}

Status move_file(const fs::path& from, const fs::path& to) {
  if (has_nul(from) || has_nul(to)) return os_failure(ERROR_INVALID_NAME);
  constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (!::MoveFileExW(from.c_str(), to.c_str(), kFlags)) {
    return last_os_failure();
  }
  return done();
}

void sync_folder(const fs::path& path) {
  // A folder's entries cannot be flushed on Windows; the rename itself is
  // written through (MOVEFILE_WRITE_THROUGH) and NTFS journals it.
  (void)path;
}

Status remove_file(const fs::path& path) {
  if (has_nul(path)) return os_failure(ERROR_INVALID_NAME);
  if (!::DeleteFileW(path.c_str())) return last_os_failure();
  return done();
}

Result<std::vector<FolderFile>> read_folder_files(
    const fs::path& path, const std::function<bool(std::string_view name)>& wanted) {
  if (has_nul(path)) return os_failure(ERROR_INVALID_NAME);
  WIN32_FIND_DATAW entry;
  FindHandle listing(::FindFirstFileExW((path / L"*").c_str(), FindExInfoBasic, &entry,
                                        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  // Even an empty folder lists "." and "..", so this is a real failure.
  if (listing.get() == INVALID_HANDLE_VALUE) return last_os_failure();
  std::vector<FolderFile> files;
  std::string buffer(64 * 1024, '\0');
  do {
    const std::wstring_view wide_name = entry.cFileName;
    if (wide_name == L"." || wide_name == L"..") continue;
    // The listing tells folders apart; links are looked at through what
    // they name.
    const bool link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) continue;
    auto name = windows::strict_utf8_from_wide(wide_name);
    if (!name || !wanted(*name)) continue;
    Handle file(::CreateFileW((path / wide_name).c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) continue;
    if (link && kind_of_open(file.get()) != FileKind::file) continue;
    FolderFile read{std::move(*name), {}};
    if (read_open_file(file.get(), buffer, read.bytes)) files.push_back(std::move(read));
  } while (::FindNextFileW(listing.get(), &entry));
  const DWORD error = ::GetLastError();
  if (error != ERROR_NO_MORE_FILES) return os_failure(error);
  return files;
}

Result<std::vector<FolderEntry>> list_folder(const fs::path& path) {
  if (has_nul(path)) return os_failure(ERROR_INVALID_NAME);
  WIN32_FIND_DATAW entry;
  FindHandle listing(::FindFirstFileExW((path / L"*").c_str(), FindExInfoBasic, &entry,
                                        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (listing.get() == INVALID_HANDLE_VALUE) return last_os_failure();
  std::vector<FolderEntry> entries;
  do {
    const std::wstring_view wide_name = entry.cFileName;
    if (wide_name == L"." || wide_name == L"..") continue;
    auto name = windows::strict_utf8_from_wide(wide_name);
    if (!name) continue;
    FolderEntry listed{std::move(*name), FileKind::other, 0};
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        listed.kind = FileKind::folder;
      } else {
        listed.kind = FileKind::file;
        listed.size = (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
      }
    }
    entries.push_back(std::move(listed));
  } while (::FindNextFileW(listing.get(), &entry));
  const DWORD error = ::GetLastError();
  if (error != ERROR_NO_MORE_FILES) return os_failure(error);
  return entries;
}

// The system keeps no time that every change of an entry moves on and that no
// program can set, so it is never told.
std::optional<std::int64_t> latest_change_in_folder(const fs::path&) { return std::nullopt; }

std::optional<fs::path> config_folder() { return known_folder(FOLDERID_RoamingAppData); }

std::optional<fs::path> data_folder() { return known_folder(FOLDERID_LocalAppData); }

std::optional<fs::path> cache_folder() { return known_folder(FOLDERID_LocalAppData); }

std::optional<fs::path> documents_folder() { return known_folder(FOLDERID_Documents); }

Status open_with_default_handler(const std::string& uri) {
  if (uri.find('\0') != std::string::npos) return os_failure(ERROR_INVALID_PARAMETER);
  // The handler's registered command line holds the link as "%1" in quotes:
  // a quote inside the link would end that argument and add others, so it is
  // written as %22, which means the same in a link.
  std::string link;
  for (const char c : uri) {
    if (c == '"') {
      link += "%22";
    } else {
      link += c;
    }
  }
  const std::wstring wide_link = windows::wide_from_utf8(link);
  // Handlers may use COM; this thread may not have it yet.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = wide_link.c_str();
  info.nShow = SW_SHOWNORMAL;
  const BOOL opened = ::ShellExecuteExW(&info);
  const DWORD error = ::GetLastError();
  if (SUCCEEDED(com)) ::CoUninitialize();
  if (!opened) return os_failure(error);
  return done();
}

Status show_folder(const fs::path& folder) {
  return windows::start_program(windows::explorer_program(), folder.native());
}

}  // namespace dovrel::platform
