// Recovery copies of the journal. When the program closes while the journal
// cannot be saved into its folder, the page hands the whole journal, as one
// Markdown export, to the host, which keeps it under the user's
// configuration folder; the next start is told where it lies. The host alone
// names these files: the page never passes a path.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace dovrel {

namespace fs = std::filesystem;

inline constexpr std::string_view kRecoveryFolderName = "recovered";
inline constexpr std::string_view kUnannouncedListName = "unannounced.json";

// "<config folder>/app.dovrel.journal/recovered"; fails with "unknown path"
// when there is no configuration folder. Nothing is created.
Result<fs::path> recovery_folder(const std::optional<fs::path>& config_folder);

// The name of the copy kept at `moment` (local time), e.g.
// "dovrel-recovered-2024-05-01-143005.md"; from the second copy of the same
// second on, "-2", "-3", … before the extension.
std::string recovery_file_name(std::chrono::system_clock::time_point moment, int copy);

// Writes the text into a new file in the folder, never over an earlier copy,
// and notes it as not yet announced. Answers the new file's path. When the
// note cannot be written the copy stays, and the failure is answered.
Result<fs::path> keep_recovery_copy(const fs::path& folder, std::string_view text,
                                    std::chrono::system_clock::time_point now);

// The copies kept since the last call that still exist, oldest first; they
// are not announced again (unless the note cannot be removed).
Result<std::vector<fs::path>> take_unannounced_copies(const fs::path& folder);

}  // namespace dovrel
