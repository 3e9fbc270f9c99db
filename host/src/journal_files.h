// The journal folder file service: which relative paths belong to a journal
// folder, reading every journal file in one go, writing and removing batches,
// and `safe_write`, the one way the host writes any file.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace dovrel {

namespace fs = std::filesystem;

inline constexpr std::string_view kInvalidJournalPath = "Invalid journal path.";
inline constexpr std::string_view kSidecarName = "dovrel.json";

// Relative path ("/" separated) to whole file text.
using FolderFiles = std::map<std::string, std::string>;

// What `read_tree` found: the journal files and whether the root is absent.
struct JournalTree {
  FolderFiles files;
  bool missing = false;
};

// The absolute path of a journal file: the sidecar "dovrel.json" or a file
// directly inside "journals" or "notebooks". "\" counts as "/"; empty pieces,
// "." and "..", and pieces with a colon are refused with "Invalid journal
// path.".
Result<fs::path> resolve_journal_path(const fs::path& root, std::string_view relative);

// The temporary companion of a target: its full name followed by ".tmp".
fs::path temporary_companion(const fs::path& target);

// The backup companion of a target: its extension replaced by "ql-bak", or
// ".ql-bak" appended when it has none.
fs::path backup_companion(const fs::path& target);

// Writes the text to the path through a temporary file beside it, swapped in
// so that the path always holds either the old or the new contents. The
// temporary file is always a new regular file made by this call: whatever
// was found at its name (a leftover, a link, a pipe) is removed unfollowed,
// and a folder there fails the write. Missing parent folders are created. With `keep_old` the
// previous contents stay under the backup name afterwards. A backup name that already holds bytes
// which are not UTF-8 (text kept from an earlier write) is never reused; a
// numbered name is taken instead.
Status safe_write(const fs::path& path, std::string_view text, bool keep_old = false);

// Adds every readable UTF-8 ".md" file directly inside root/name to the map
// under "name/<file>". A missing sub-folder adds nothing.
Status collect_markdown_files(const fs::path& root, std::string_view name, FolderFiles& files);

// Every journal file of the folder: the sidecar and the Markdown files of
// "journals" and "notebooks". Files that are not UTF-8 or cannot be read are
// left out; a missing root answers `missing` and creates nothing.
Result<JournalTree> read_tree(const fs::path& root);

// Whether the file at `path` (named `relative` in the command) still holds
// the version the page last saw.
using UnchangedCheck = std::function<bool(const std::string& relative, const fs::path& path)>;

// Writes a batch into the folder, creating it. The sidecar goes last, and
// only when every other file was written; the batch stops at the first
// refused path or failed write, keeping the files written before it. A file
// whose current bytes are not UTF-8 (so the page never saw it) is kept under
// its backup name rather than destroyed.
//
// With `unchanged`, each file is asked about once more just before it is
// replaced: one that another program changed meanwhile keeps its contents and
// is added to `changed`, and then the sidecar is not written either. So a
// change from outside is missed only if it lands between that question and
// the rename, not anywhere during the batch.
Status write_files(const fs::path& root, const FolderFiles& files,
                   const UnchangedCheck& unchanged = {},
                   std::vector<std::string>* changed = nullptr);

// Deletes the files in order; files that do not exist are passed over. Stops
// at the first refused path or failed deletion. With `unchanged`, a file
// changed meanwhile stays and is added to `changed`.
Status remove_files(const fs::path& root, const std::vector<std::string>& paths,
                    const UnchangedCheck& unchanged = {},
                    std::vector<std::string>* changed = nullptr);

}  // namespace dovrel
