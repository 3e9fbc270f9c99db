// The operating-system seam: every call into the file system, the user's
// folders and the desktop's default handlers goes through here, and every
// failure comes back as "<description> (os error N)". One backend per system:
// platform_posix.cpp (Linux: XDG folders, GIO) and platform_windows.cpp.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace dovrel::platform {

namespace fs = std::filesystem;

// "<description> (os error N)" for a system error number (errno on Linux,
// GetLastError on Windows).
std::string os_error_text(int error_number);

// The path that a text from the page names. Linux paths are bytes and take
// the text as it is; Windows paths are UTF-16.
fs::path path_from_text(std::string_view text);

// A path as the page sees it: UTF-8 text in which whatever is not valid
// Unicode (bytes on Linux, lone surrogates on Windows) became U+FFFD.
std::string path_text(const fs::path& path);

// The calendar time of a moment in the local time zone.
std::tm local_time(std::time_t moment);

// What a path names, links followed. `missing` also covers a path whose
// attributes cannot be read at all.
enum class FileKind { missing, file, folder, other };
FileKind file_kind(const fs::path& path);

// Creates the folder and every missing parent; an existing folder is fine.
Status create_folders(const fs::path& path);

// The whole file as bytes. Only a regular file (links followed) is read;
// anything else, a pipe or a device included, fails at once.
Result<std::string> read_file(const fs::path& path);

// Writes the bytes into a new regular file that this call creates at the
// path. An entry already there (a leftover file, a link, a pipe) is removed
// first, never followed or opened, so the bytes can never land anywhere else;
// a folder there fails. With `flush` the bytes reach the device before the
// call returns, so that a later rename never exposes a short file.
Status write_file(const fs::path& path, std::string_view bytes, bool flush);

// Flushes every written file of the file system that holds `path` to the
// device: one call instead of one per file for a large batch.
Status flush_file_system(const fs::path& path);

// Flushes one written file to the device.
Status flush_file(const fs::path& path);

// Puts `replacement` in place of the existing `target`. The target always
// holds either its old or its new contents; while the swap runs the old
// contents are also reachable under `backup`, which is removed afterwards
// unless `keep_backup` is set. On failure the target keeps its old contents
// and `replacement` stays where it is. The caller flushes the folder.
Status replace_file(const fs::path& replacement, const fs::path& target, const fs::path& backup,
                    bool keep_backup);

// Renames `from` to `to`, replacing a file that exists there. The caller
// flushes the folder.
Status move_file(const fs::path& from, const fs::path& to);

// Flushes a folder's entries (a rename done in it) to the device. Best effort:
// some file systems refuse to flush folders.
void sync_folder(const fs::path& path);

// Deletes one file (never a folder).
Status remove_file(const fs::path& path);

// A file read whole out of a folder: its name in the folder and its bytes.
struct FolderFile {
  std::string name;
  std::string bytes;
};

// Every regular file (links followed) directly inside the folder whose name
// `wanted` accepts, read whole, in listing order. A file that vanishes or
// cannot be read is passed over; a listing that cannot be opened or read
// fails. Made for folders of thousands of small files: one listing, several
// files read at once, and no lookups of a file's attributes beyond what the
// listing already says.
Result<std::vector<FolderFile>> read_folder_files(
    const fs::path& path, const std::function<bool(std::string_view name)>& wanted);

// One entry of a folder listing: its name, what it is (links not followed:
// a link is `other`) and, for a file, its size in bytes.
struct FolderEntry {
  std::string name;
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;
};

// The entries directly inside the folder ("." and ".." left out), in listing
// order, with names that are valid Unicode only. A missing folder fails.
Result<std::vector<FolderEntry>> list_folder(const fs::path& path);

// The latest moment, in nanoseconds since the epoch, at which the folder
// itself or any entry directly inside it (links followed) last changed:
// its contents, its name or its attributes. A change to an entry always
// moves this time on, whatever times a program sets on the entry. Empty when
// it cannot be told: the folder or an entry cannot be looked at, or the
// system keeps no such time (Windows).
std::optional<std::int64_t> latest_change_in_folder(const fs::path& path);

// The user's configuration, data and cache folders and documents folder;
// empty when the system cannot name them. Linux: the XDG base directories
// and user dirs (else $HOME/Documents). Windows: the known folders
// RoamingAppData, LocalAppData (data and cache) and Documents.
std::optional<fs::path> config_folder();
std::optional<fs::path> data_folder();
std::optional<fs::path> cache_folder();
std::optional<fs::path> documents_folder();

// Linux only: chooses how the web view draws before it is created: WebKit's DMA-BUF
// renderer shows an empty window on a display without a GPU render node
// (virtual displays, many virtual machines), so there the shared-memory
// renderer is used, unless the user's environment already decides.
void choose_web_renderer();

// Linux only: the "file://" URI of an absolute path.
std::string file_uri(const fs::path& path);

// Hands a URI to the desktop's default handler for it (on Windows: the
// default browser of a web link), as one argument that no shell reads. Does
// not wait for the handler.
Status open_with_default_handler(const std::string& uri);

// Shows a folder in the system's file manager without waiting for it: on
// Windows "explorer" with the path as its one argument, on Linux the
// folder's URI handed to the default handler.
Status show_folder(const fs::path& folder);

}  // namespace dovrel::platform
