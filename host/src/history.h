// The history of a journal's days and notebooks: earlier versions of each
// file, kept in the program's data folder (never in the journal folder) just
// before the page replaces the file. One folder per journal folder, named by
// a fingerprint of the folder's path, which is recorded inside it. Each kept
// version is one file named by its time, why it was kept and a fingerprint
// of its text, so listing a folder tells everything and an equal version is
// never kept twice. Old versions thin out with age and the oldest go first
// once the history is larger than its limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal_files.h"
#include "result.h"

namespace dovrel {

namespace fs = std::filesystem;

inline constexpr std::string_view kHistoryFolderName = "history";
inline constexpr std::string_view kHistoryLimitName = "limit.json";
inline constexpr std::string_view kHistoryFolderRecordName = "folder.txt";
inline constexpr std::uint64_t kDefaultHistoryLimit = 200ull * 1024 * 1024;
inline constexpr std::string_view kUnknownReason = "Unknown reason for keeping a version.";
inline constexpr std::string_view kNoSuchVersion = "This version is not in the history.";
inline constexpr std::string_view kInvalidHistoryLimit =
    "The history limit must be a whole number of megabytes from 1 to 1000000.";

// "<data folder>/app.dovrel.journal/history"; fails with "unknown path" when
// there is no data folder. Nothing is created.
Result<fs::path> history_root(const std::optional<fs::path>& data_folder);

// The folder that holds the history of one journal folder.
fs::path journal_history_folder(const fs::path& history, const fs::path& journal_root);

// One kept version as the page lists it.
struct KeptVersion {
  std::string id;            // the name it is read back by
  std::int64_t time_ms = 0;  // when it was kept, milliseconds since the epoch (UTC)
  std::string reason;        // why: one of `kKeepReasons`
  std::uint64_t size = 0;    // bytes
};

// The reasons a version is kept for: the page's own writing session, an
// outside change taken in, an import, a restore, settling a conflict, and the
// other side of a settled conflict.
inline constexpr std::string_view kKeepReasons[] = {"writing", "outside",  "import",
                                                    "restore", "conflict", "other"};

// Keeps each text as a version of its day or notebook file (relative paths
// as in the journal folder; only "journals/…" and "notebooks/…" files),
// unless an equal version of that file is kept already; then thins every
// file's versions by age and keeps the whole history under its limit. Every file goes through
// `safe_write`.
Status keep_versions(const fs::path& history, const fs::path& journal_root,
                     const FolderFiles& files, std::string_view reason,
                     std::chrono::system_clock::time_point now);

// The kept versions of one file, newest first.
Result<std::vector<KeptVersion>> list_versions(const fs::path& history,
                                               const fs::path& journal_root,
                                               std::string_view relative);

// The text of one kept version.
Result<std::string> read_version(const fs::path& history, const fs::path& journal_root,
                                 std::string_view relative, std::string_view id);

// How much the whole history holds and may hold, in bytes.
struct HistoryUsage {
  std::uint64_t bytes = 0;
  std::uint64_t limit = kDefaultHistoryLimit;
};

Result<HistoryUsage> history_usage(const fs::path& history);

// Sets the limit (a whole number of megabytes, as text) and drops the oldest
// versions until the history fits.
Result<HistoryUsage> set_history_limit(const fs::path& history, std::string_view megabytes);

// Which of a file's versions (times in milliseconds, any order) age thinning
// keeps at `now`: every one of the last 30 days, the newest of each day for a
// year, then the newest of each month. Answers the indices to drop.
std::vector<std::size_t> versions_to_thin(const std::vector<std::int64_t>& times_ms,
                                          std::chrono::system_clock::time_point now);

}  // namespace dovrel
