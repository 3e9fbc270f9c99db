/*
 * Keeps earlier texts of days and notebooks as plain files, grouped by journal folder and then by
 * the file they belong to. There is no index: time, reason and fingerprint stand in each version's
 * file name, so listing, thinning and the size limit work by parsing names and taking sizes from
 * the folder listing. Keeping a new version writes it first and then trims the whole history, by
 * age and then by size. Reading takes an id that listing gave out and checks it as a name before
 * the disk is touched.
 */
#include "history.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <set>
#include <tuple>

#include "folder_versions.h"
#include "platform.h"
#include "settings.h"
#include "utf8.h"

namespace dovrel {
namespace {

using json = nlohmann::json;
using platform::FileKind;

constexpr std::int64_t kDayMs = 24ll * 60 * 60 * 1000;
// Time and fingerprint have fixed widths so that `parse_version_name` can cut them off from both
// ends. Thirteen digits of milliseconds last until the year 2286.
constexpr std::size_t kTimeDigits = 13;
constexpr std::size_t kFingerprintDigits = 16;

// A kept version's file name: "<13-digit milliseconds>-<reason>-<16 hex>.md".
std::string version_name(std::int64_t time_ms, std::string_view reason,
                         std::string_view fingerprint) {
  std::string time = std::to_string(time_ms);
  // Zeros in front keep the width fixed: a time of 5 becomes "0000000000005".
  if (time.size() < kTimeDigits) time.insert(0, kTimeDigits - time.size(), '0');
  return time + "-" + std::string(reason) + "-" + std::string(fingerprint) + ".md";
}

// Guards both writing and parsing. A reason taken out of `kKeepReasons` would make the versions
// kept under it unlisted, unreadable and uncounted.
bool is_known_reason(std::string_view reason) {
  return std::find(std::begin(kKeepReasons), std::end(kKeepReasons), reason) !=
         std::end(kKeepReasons);
}

// What a version's file name says, or nothing when it is no version's name
// (a companion of `safe_write`, a stray file).
struct VersionName {
  std::int64_t time_ms = 0;
  std::string reason;
  std::string fingerprint;
};

std::optional<VersionName> parse_version_name(std::string_view name) {
  if (!name.ends_with(".md")) return std::nullopt;
  name.remove_suffix(3);
  // The shortest name is 13 + 2 + 16 + 1 = 32 characters: time, two dashes, fingerprint and one
  // character of reason. The cuts and index reads below rely on this length.
  if (name.size() < kTimeDigits + 2 + kFingerprintDigits + 1) return std::nullopt;
  const std::string_view time = name.substr(0, kTimeDigits);
  const std::string_view fingerprint = name.substr(name.size() - kFingerprintDigits);
  if (name[kTimeDigits] != '-' || name[name.size() - kFingerprintDigits - 1] != '-') {
    return std::nullopt;
  }
  // The reason is whatever lies between the two fixed parts, so it may hold dashes itself. A name
  // of 37 characters leaves 37 - 13 - 16 - 2 = 6 for it.
  const std::string_view reason =
      name.substr(kTimeDigits + 1, name.size() - kTimeDigits - kFingerprintDigits - 2);
  VersionName parsed;
  const auto [end, error] = std::from_chars(time.data(), time.data() + time.size(), parsed.time_ms);
  // `from_chars` stops without an error at the first character that is no digit, so the end must
  // be checked too: "12345678901ab" is refused here.
  if (error != std::errc() || end != time.data() + time.size()) return std::nullopt;
  if (!std::all_of(fingerprint.begin(), fingerprint.end(),
                   [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) {
    return std::nullopt;
  }
  if (!is_known_reason(reason)) return std::nullopt;
  parsed.reason = std::string(reason);
  parsed.fingerprint = std::string(fingerprint);
  return parsed;
}

// The folder of one day's or notebook's versions. Only the two kinds of
// files the history keeps are accepted; the sidecar and anything else the
// journal rule refuses are not.
Result<fs::path> file_history_folder(const fs::path& history, const fs::path& journal_root,
                                     std::string_view relative) {
  // Backslashes become slashes first, so that the prefix test and the path rule see one spelling.
  std::string shape(relative);
  std::replace(shape.begin(), shape.end(), '\\', '/');
  if (!shape.starts_with("journals/") && !shape.starts_with("notebooks/")) {
    return fail(std::string(kInvalidJournalPath));
  }
  // The journal's path rule is applied with the history's folder as the root, so a path refused in
  // the journal is refused here as well.
  return resolve_journal_path(journal_history_folder(history, journal_root), shape);
}

// The versions in one file's folder, with their file names; a folder not
// made yet holds none.
struct ListedVersion {
  std::string file_name;
  VersionName name;
  std::uint64_t size = 0;
};

Result<std::vector<ListedVersion>> listed_versions(const fs::path& folder) {
  std::vector<ListedVersion> versions;
  if (platform::file_kind(folder) != FileKind::folder) return versions;
  auto entries = platform::list_folder(folder);
  if (!entries) return entries.failure();
  for (const auto& entry : entries.value()) {
    if (entry.kind != FileKind::file) continue;
    // Files with other names are passed over, so they are not listed, counted or removed by the
    // trimming.
    if (auto name = parse_version_name(entry.name)) {
      versions.push_back(ListedVersion{entry.name, std::move(*name), entry.size});
    }
  }
  return versions;
}

// Every version of the whole history, for the size limit.
struct StoredVersion {
  fs::path path;
  std::int64_t time_ms = 0;
  std::uint64_t size = 0;
};

// The sub-folders of a folder; none when it cannot be listed.
std::vector<std::string> sub_folders(const fs::path& folder) {
  std::vector<std::string> names;
  auto entries = platform::list_folder(folder);
  if (!entries) return names;
  for (const auto& entry : entries.value()) {
    if (entry.kind == FileKind::folder) names.push_back(entry.name);
  }
  return names;
}

// Walks journal folder, kind, file and version. The limit file and the folder records lie at
// levels where only sub-folders are looked at, so they do not count towards the size.
std::vector<StoredVersion> stored_versions(const fs::path& history) {
  std::vector<StoredVersion> all;
  for (const std::string& journal : sub_folders(history)) {
    const fs::path journal_folder = history / platform::path_from_text(journal);
    for (const char* kind : {"journals", "notebooks"}) {
      const fs::path kind_folder = journal_folder / kind;
      for (const std::string& file : sub_folders(kind_folder)) {
        const fs::path folder = kind_folder / platform::path_from_text(file);
        auto versions = listed_versions(folder);
        // One unreadable folder does not stop the walk; its versions are then neither counted nor
        // removed.
        if (!versions) continue;
        for (const auto& version : versions.value()) {
          all.push_back(StoredVersion{folder / platform::path_from_text(version.file_name),
                                      version.name.time_ms, version.size});
        }
      }
    }
  }
  return all;
}

std::uint64_t read_limit(const fs::path& history) {
  auto bytes = platform::read_file(history / kHistoryLimitName);
  if (!bytes) return kDefaultHistoryLimit;
  // With exceptions turned off, broken JSON gives a discarded value, which is no object and so
  // falls back to the default limit.
  const json limit = json::parse(bytes.value(), nullptr, false);
  if (!limit.is_object()) return kDefaultHistoryLimit;
  const auto member = limit.find("limitBytes");
  // A negative or fractional number is not unsigned and gives the default too.
  if (member == limit.end() || !member->is_number_unsigned()) return kDefaultHistoryLimit;
  return member->get<std::uint64_t>();
}

// Drops, in every file's versions, those that age thinning no longer keeps at
// `now`, and answers the versions left. Best effort: a version that cannot be
// removed stays until the next time.
std::vector<StoredVersion> thin_all(std::vector<StoredVersion> all,
                                    std::chrono::system_clock::time_point now) {
  // Brings the versions of one file next to each other. Their order within the group does not
  // matter, as `versions_to_thin` sorts by time itself.
  std::sort(all.begin(), all.end(), [](const StoredVersion& a, const StoredVersion& b) {
    return a.path.parent_path() < b.path.parent_path();
  });
  std::vector<StoredVersion> left;
  for (std::size_t start = 0; start < all.size();) {
    std::size_t end = start;
    std::vector<std::int64_t> times;
    while (end < all.size() && all[end].path.parent_path() == all[start].path.parent_path()) {
      times.push_back(all[end].time_ms);
      ++end;
    }
    // The answer counts from the start of the group: for a group at 5 to 8, a dropped index of 1
    // means `all[6]`.
    const std::vector<std::size_t> dropped = versions_to_thin(times, now);
    for (std::size_t i = start; i < end; ++i) {
      const bool drop = std::binary_search(dropped.begin(), dropped.end(), i - start);
      if (drop && platform::remove_file(all[i].path)) continue;
      left.push_back(std::move(all[i]));
    }
    start = end;
  }
  return left;
}

// Thins every file's versions by age, then removes the oldest versions until
// the history fits its limit; versions in `spared` (just kept) stay even then.
// Answers what the history holds after.
HistoryUsage keep_within_limit(const fs::path& history, const std::set<fs::path>& spared,
                               std::chrono::system_clock::time_point now) {
  HistoryUsage usage{0, read_limit(history)};
  // Thinning runs even when the history is under its limit, and before the sum, so that the limit
  // is measured on what is left. Versions just kept have an age of 0 and are not thinned.
  std::vector<StoredVersion> all = thin_all(stored_versions(history), now);
  for (const auto& version : all) usage.bytes += version.size;
  if (usage.bytes <= usage.limit) return usage;
  // Oldest first across all journals and files; the path settles equal times.
  std::sort(all.begin(), all.end(), [](const StoredVersion& a, const StoredVersion& b) {
    return std::tie(a.time_ms, a.path) < std::tie(b.time_ms, b.path);
  });
  for (const auto& version : all) {
    if (usage.bytes <= usage.limit) break;
    if (spared.contains(version.path)) continue;
    // Only a removal that worked lowers the sum; after a failure the next oldest is tried. With a
    // limit of 100 and sizes 60, 30 and 40 from the oldest on, removing the first leaves 70 and
    // the loop ends.
    if (platform::remove_file(version.path)) usage.bytes -= version.size;
  }
  return usage;
}

// The journal folder's path as its history is named by: one spelling for
// one folder, without trailing separators (and on Windows in one letter case).
std::string folder_key_text(const fs::path& journal_root) {
  // The digest of this text names the history folder, so a change to the spelling rules would cut
  // journals off from the history they have. "/a/./b/" and "/a/b" both give "/a/b"; the root "/"
  // stays. Links are not resolved.
  std::string text = platform::path_text(journal_root.lexically_normal());
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
#ifdef _WIN32
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
#endif
  return text;
}

}  // namespace

Result<fs::path> history_root(const std::optional<fs::path>& data_folder) {
  if (!data_folder) return fail(std::string(kUnknownPath));
  return *data_folder / kApplicationIdentifier / kHistoryFolderName;
}

fs::path journal_history_folder(const fs::path& history, const fs::path& journal_root) {
  // The name depends on the path alone: a journal folder that is moved or renamed starts a new
  // history.
  return history / content_version(folder_key_text(journal_root)).substr(0, kFingerprintDigits);
}

// Keeps everything up to 30 days old, then the newest version of each local day up to 365 days,
// then the newest of each month. Answers the indices of the rest, in ascending order.
std::vector<std::size_t> versions_to_thin(const std::vector<std::int64_t>& times_ms,
                                          std::chrono::system_clock::time_point now) {
  const std::int64_t now_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::vector<std::size_t> order(times_ms.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Newest first, so that the first version met in a day or month is the one kept.
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return times_ms[a] > times_ms[b]; });
  std::set<std::string> buckets;
  std::vector<std::size_t> dropped;
  for (const std::size_t index : order) {
    const std::int64_t age = now_ms - times_ms[index];
    // Exactly 30 days still counts as recent, and so does a time in the future, whose age is
    // negative.
    if (age <= 30 * kDayMs) continue;
    const std::tm local = platform::local_time(static_cast<std::time_t>(times_ms[index] / 1000));
    std::string bucket = std::to_string(local.tm_year) + "-" + std::to_string(local.tm_mon);
    // The prefix keeps day and month buckets apart. 5 March 2024 gives "d5:124-2" in the first
    // year and "m:124-2" after it, as `tm` counts years from 1900 and months from 0.
    bucket.insert(0, age <= 365 * kDayMs ? "d" + std::to_string(local.tm_mday) + ":" : "m:");
    // A bucket already taken holds a newer version: of two from 9:00 and 17:00 on one day 40 days
    // ago, the one from 9:00 is dropped.
    if (!buckets.insert(bucket).second) dropped.push_back(index);
  }
  // `thin_all` searches this list by halves and needs it in order.
  std::sort(dropped.begin(), dropped.end());
  return dropped;
}

Status keep_versions(const fs::path& history, const fs::path& journal_root,
                     const FolderFiles& files, std::string_view reason,
                     std::chrono::system_clock::time_point now) {
  // A version written under an unknown reason could not be parsed back from its name.
  if (!is_known_reason(reason)) return fail(std::string(kUnknownReason));
  // Every path is checked before anything is written.
  std::vector<std::pair<fs::path, const std::string*>> wanted;
  for (const auto& [relative, text] : files) {
    auto folder = file_history_folder(history, journal_root, relative);
    if (!folder) return folder.failure();
    // Points at the text in `files` instead of copying it, so `files` must stay unchanged until
    // the writing below is done.
    wanted.emplace_back(folder.value(), &text);
  }
  if (wanted.empty()) return done();

  const fs::path journal_folder = journal_history_folder(history, journal_root);
  const fs::path record = journal_folder / kHistoryFolderRecordName;
  // Written once per journal folder: the digest in the folder's name cannot be turned back into
  // the path.
  if (platform::file_kind(record) == FileKind::missing) {
    if (auto noted = safe_write(record, platform::path_text(journal_root)); !noted) {
      return noted.failure();
    }
  }
  const std::int64_t now_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::set<fs::path> kept;
  for (const auto& [folder, text] : wanted) {
    const std::string fingerprint = content_version(*text).substr(0, kFingerprintDigits);
    auto versions = listed_versions(folder);
    if (!versions) return versions.failure();
    // Compares with every version still kept, not just the latest, and whatever its reason. A text
    // that goes from A to B and back to A therefore leaves two versions, and A keeps its first
    // time.
    const bool known = std::any_of(
        versions.value().begin(), versions.value().end(),
        [&](const ListedVersion& version) { return version.name.fingerprint == fingerprint; });
    if (known) continue;
    const fs::path file = folder / version_name(now_ms, reason, fingerprint);
    // Versions written before the failure stay, but the trimming waits for a later call.
    if (auto written = safe_write(file, *text); !written) return written.failure();
    kept.insert(file);
  }
  if (!kept.empty()) keep_within_limit(history, kept, now);
  return done();
}

Result<std::vector<KeptVersion>> list_versions(const fs::path& history,
                                               const fs::path& journal_root,
                                               std::string_view relative) {
  auto folder = file_history_folder(history, journal_root, relative);
  if (!folder) return folder.failure();
  auto versions = listed_versions(folder.value());
  if (!versions) return versions.failure();
  std::vector<KeptVersion> listed;
  for (auto& version : versions.value()) {
    // The id is the file name without ".md"; `read_version` puts the ending back.
    listed.push_back(KeptVersion{version.file_name.substr(0, version.file_name.size() - 3),
                                 version.name.time_ms, version.name.reason, version.size});
  }
  // Newest first, with the id settling equal times.
  std::sort(listed.begin(), listed.end(), [](const KeptVersion& a, const KeptVersion& b) {
    return std::tie(a.time_ms, a.id) > std::tie(b.time_ms, b.id);
  });
  return listed;
}

Result<std::string> read_version(const fs::path& history, const fs::path& journal_root,
                                 std::string_view relative, std::string_view id) {
  auto folder = file_history_folder(history, journal_root, relative);
  if (!folder) return folder.failure();
  const std::string file_name = std::string(id) + ".md";
  // Only a version's own name is read: no path of the page's reaches the disk.
  if (!parse_version_name(file_name)) return fail(std::string(kNoSuchVersion));
  const fs::path file = folder.value() / platform::path_from_text(file_name);
  // A version may have been trimmed since it was listed; that gives the same answer as an id that
  // is no version's name.
  if (platform::file_kind(file) != FileKind::file) return fail(std::string(kNoSuchVersion));
  auto text = platform::read_file(file);
  // A failed read skips this test and is returned as it is.
  if (text && !is_valid_utf8(text.value())) return fail("stream did not contain valid UTF-8");
  return text;
}

Result<HistoryUsage> history_usage(const fs::path& history) {
  // Only counts: nothing is thinned or removed, and the sum covers the histories of all journal
  // folders.
  HistoryUsage usage{0, read_limit(history)};
  for (const auto& version : stored_versions(history)) usage.bytes += version.size;
  return usage;
}

Result<HistoryUsage> set_history_limit(const fs::path& history, std::string_view megabytes) {
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(megabytes.data(), megabytes.data() + megabytes.size(), value);
  // The whole text must be a number, so "1.5" and "12 " are refused although `from_chars` reads
  // their first digits.
  if (megabytes.empty() || error != std::errc() || end != megabytes.data() + megabytes.size() ||
      value < 1 || value > 1000000) {
    return fail(std::string(kInvalidHistoryLimit));
  }
  // "500" is stored as 524288000 bytes. Even the largest value allowed fits 64 bits, and it stays
  // unsigned, as `read_limit` demands.
  const json limit = {{"limitBytes", value * 1024 * 1024}};
  if (auto written = safe_write(history / kHistoryLimitName, limit.dump()); !written) {
    return written.failure();
  }
  // Reads the limit back from the file, so this must follow the write. A lower limit takes effect
  // at once, with no version spared.
  return keep_within_limit(history, {}, std::chrono::system_clock::now());
}

}  // namespace dovrel
