#include "journal_files.h"

#include <algorithm>

#include "platform.h"
#include "utf8.h"

namespace dovrel {
namespace {

using platform::FileKind;

constexpr std::string_view kJournalsDir = "journals";
constexpr std::string_view kNotebooksDir = "notebooks";

bool is_single_file_in(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
         path[folder.size()] == '/' && path.find('/', folder.size() + 1) == std::string_view::npos;
}

bool is_acceptable_piece(std::string_view piece) {
  return !piece.empty() && piece != "." && piece != ".." &&
         piece.find(':') == std::string_view::npos && piece.find('\0') == std::string_view::npos;
}

// Whether the file exists and holds bytes that are not UTF-8: text the page
// could not read and therefore never showed.
bool holds_unseen_bytes(const fs::path& path) {
  if (platform::file_kind(path) != FileKind::file) return false;
  auto bytes = platform::read_file(path);
  return bytes && !is_valid_utf8(bytes.value());
}

// The standard backup name unless it holds kept unseen text; then the first
// "<stem>.N.ql-bak" that does not.
fs::path choose_backup(const fs::path& target) {
  fs::path backup = backup_companion(target);
  const fs::path stem = backup.stem();
  for (int n = 1; holds_unseen_bytes(backup); ++n) {
    fs::path numbered = stem;
    numbered += "." + std::to_string(n) + ".ql-bak";
    backup = target.parent_path() / numbered;
  }
  return backup;
}

// A batch this large flushes the file system once instead of every file:
// one flush per file costs milliseconds each on many disks.
constexpr std::size_t kFlushEachFileUpTo = 16;

// New contents waiting beside their target in the temporary companion.
struct PreparedWrite {
  std::string relative;
  fs::path target;
  fs::path temporary;
  bool keep_old;
};

Result<PreparedWrite> prepare_write(const fs::path& path, std::string_view text, bool keep_old,
                                    bool flush) {
  if (path.has_parent_path()) {
    if (auto created = platform::create_folders(path.parent_path()); !created) {
      return created.failure();
    }
  }
  const fs::path temporary = temporary_companion(path);
  if (auto written = platform::write_file(temporary, text, flush); !written) {
    return written.failure();
  }
  return PreparedWrite{{}, path, temporary, keep_old};
}

// Swaps prepared contents in; the folder is flushed by the caller.
Status swap_in(const PreparedWrite& write) {
  if (platform::file_kind(write.target) != FileKind::missing) {
    return platform::replace_file(write.temporary, write.target, choose_backup(write.target),
                                  write.keep_old);
  }
  return platform::move_file(write.temporary, write.target);
}

}  // namespace

Result<fs::path> resolve_journal_path(const fs::path& root, std::string_view relative) {
  std::string path(relative);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const bool shape_ok = path == kSidecarName || is_single_file_in(path, kJournalsDir) ||
                        is_single_file_in(path, kNotebooksDir);
  if (!shape_ok) return fail(std::string(kInvalidJournalPath));
  fs::path resolved = root;
  std::string_view rest = path;
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    if (!is_acceptable_piece(piece)) return fail(std::string(kInvalidJournalPath));
    resolved /= platform::path_from_text(piece);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return resolved;
}

fs::path temporary_companion(const fs::path& target) {
  fs::path temporary = target;
  temporary += ".tmp";
  return temporary;
}

fs::path backup_companion(const fs::path& target) {
  fs::path backup = target;
  backup.replace_extension("ql-bak");
  return backup;
}

Status safe_write(const fs::path& path, std::string_view text, bool keep_old) {
  auto prepared = prepare_write(path, text, keep_old, true);
  if (!prepared) return prepared.failure();
  if (auto swapped = swap_in(prepared.value()); !swapped) return swapped;
  platform::sync_folder(path.parent_path());
  return done();
}

Status collect_markdown_files(const fs::path& root, std::string_view name, FolderFiles& files) {
  const fs::path folder = root / name;
  if (platform::file_kind(folder) != FileKind::folder) return done();
  auto read = platform::read_folder_files(folder, [](std::string_view entry) {
    return entry.ends_with(".md") && is_valid_utf8(entry);
  });
  if (!read) return read.failure();
  std::string path(name);
  path += '/';
  for (platform::FolderFile& file : read.value()) {
    if (!is_valid_utf8(file.bytes)) continue;
    path.resize(name.size() + 1);
    path += file.name;
    files.emplace(path, std::move(file.bytes));
  }
  return done();
}

Result<JournalTree> read_tree(const fs::path& root) {
  JournalTree tree;
  if (platform::file_kind(root) == FileKind::missing) {
    tree.missing = true;
    return tree;
  }
  const fs::path sidecar = root / kSidecarName;
  if (platform::file_kind(sidecar) == FileKind::file) {
    auto bytes = platform::read_file(sidecar);
    if (bytes && is_valid_utf8(bytes.value())) {
      tree.files.emplace(std::string(kSidecarName), std::move(bytes).value());
    }
  }
  for (const std::string_view folder : {kJournalsDir, kNotebooksDir}) {
    if (auto collected = collect_markdown_files(root, folder, tree.files); !collected) {
      return collected.failure();
    }
  }
  return tree;
}

Status write_files(const fs::path& root, const FolderFiles& files, const UnchangedCheck& unchanged,
                   std::vector<std::string>* changed) {
  if (auto created = platform::create_folders(root); !created) return created;
  const bool flush_each = files.size() <= kFlushEachFileUpTo;
  // The sidecar goes last, so that it is only written when all others were.
  std::vector<const FolderFiles::value_type*> order;
  for (const auto& file : files) {
    if (file.first != kSidecarName) order.push_back(&file);
  }
  if (auto sidecar = files.find(std::string(kSidecarName)); sidecar != files.end()) {
    order.push_back(&*sidecar);
  }

  // First every new text goes into its temporary companion; a refused path or
  // a failed write ends the batch there, and what was prepared before it is
  // still put in place below.
  Status outcome = done();
  std::vector<PreparedWrite> prepared;
  for (const auto* file : order) {
    auto path = resolve_journal_path(root, file->first);
    if (!path) {
      outcome = path.failure();
      break;
    }
    auto write =
        prepare_write(path.value(), file->second, holds_unseen_bytes(path.value()), flush_each);
    if (!write) {
      outcome = write.failure();
      break;
    }
    // Two spellings of one path ("/" and "\\"): the later text is the one
    // waiting in the companion now.
    std::erase_if(prepared, [&](const PreparedWrite& earlier) {
      return earlier.target == write.value().target;
    });
    prepared.push_back(std::move(write).value());
    prepared.back().relative = file->first;
  }
  if (!flush_each && !prepared.empty()) {
    if (!platform::flush_file_system(root)) {
      for (const PreparedWrite& write : prepared) {
        if (auto flushed = platform::flush_file(write.temporary); !flushed) return flushed;
      }
    }
  }

  // Then each one is swapped in, in order, up to the first failure.
  std::vector<fs::path> folders;
  bool any_changed = false;
  for (std::size_t i = 0; i < prepared.size(); ++i) {
    if (unchanged) {
      // The sidecar comes last and names what the others hold.
      const bool sidecar = prepared[i].relative == kSidecarName;
      if ((sidecar && any_changed) || !unchanged(prepared[i].relative, prepared[i].target)) {
        (void)platform::remove_file(prepared[i].temporary);
        if (!(sidecar && any_changed) && changed != nullptr)
          changed->push_back(prepared[i].relative);
        any_changed = true;
        continue;
      }
    }
    if (auto swapped = swap_in(prepared[i]); !swapped) {
      // The later ones were never put in place: their companions go.
      for (std::size_t later = i + 1; later < prepared.size(); ++later) {
        (void)platform::remove_file(prepared[later].temporary);
      }
      outcome = swapped;
      break;
    }
    const fs::path folder = prepared[i].target.parent_path();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  for (const fs::path& folder : folders) platform::sync_folder(folder);
  return outcome;
}

Status remove_files(const fs::path& root, const std::vector<std::string>& paths,
                    const UnchangedCheck& unchanged, std::vector<std::string>* changed) {
  for (const std::string& relative : paths) {
    auto path = resolve_journal_path(root, relative);
    if (!path) return path.failure();
    if (platform::file_kind(path.value()) == FileKind::missing) continue;
    if (unchanged && !unchanged(relative, path.value())) {
      if (changed != nullptr) changed->push_back(relative);
      continue;
    }
    if (auto removed = platform::remove_file(path.value()); !removed) return removed;
  }
  return done();
}

}  // namespace dovrel
