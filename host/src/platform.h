// The operating-system seam: every call into the file system, the user's
// folders and the desktop's default handlers goes through here, and every
// failure comes back as "<description> (os error N)".
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace dovrel::platform {

namespace fs = std::filesystem;

// "<description> (os error N)" for an errno value.
std::string os_error_text(int error_number);

// What a path names, links followed. `missing` also covers a path whose
// attributes cannot be read at all.
enum class FileKind { missing, file, folder, other };
FileKind file_kind(const fs::path& path);

// Creates the folder and every missing parent; an existing folder is fine.
Status create_folders(const fs::path& path);

// The whole file as bytes.
Result<std::string> read_file(const fs::path& path);

// Creates or empties the file and writes the bytes. With `flush` they reach
// the device before the call returns, so that a later rename never exposes a
// short file.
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
// fails. Made for folders of thousands of small files: one pass, and no
// lookups of a file's attributes beyond what the listing already says.
Result<std::vector<FolderFile>> read_folder_files(
    const fs::path& path, const std::function<bool(std::string_view name)>& wanted);

// The user's configuration, data and cache folders (XDG base directories)
// and documents folder (XDG user dirs, else $HOME/Documents); empty when the
// system cannot name them.
std::optional<fs::path> config_folder();
std::optional<fs::path> data_folder();
std::optional<fs::path> cache_folder();
std::optional<fs::path> documents_folder();

// Chooses how the web view draws before it is created: WebKit's DMA-BUF
// renderer shows an empty window on a display without a GPU render node
// (virtual displays, many virtual machines), so there the shared-memory
// renderer is used, unless the user's environment already decides.
void choose_web_renderer();

// The "file://" URI of an absolute path.
std::string file_uri(const fs::path& path);

// Hands a URI to the desktop's default handler for it, as one argument that
// no shell reads. Does not wait for the handler.
Status open_with_default_handler(const std::string& uri);

}  // namespace dovrel::platform
