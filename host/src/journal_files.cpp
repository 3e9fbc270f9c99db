#include "journal_files.h"

#include "platform.h"
#include "utf8.h"

namespace dovrel {
namespace {

using platform::FileKind;

constexpr std::string_view kJournalsDir = "journals";
constexpr std::string_view kNotebooksDir = "notebooks";

bool is_single_file_in(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
         path[folder.size()] == '/' &&
         path.find('/', folder.size() + 1) == std::string_view::npos;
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
    backup = target.parent_path() / (stem.native() + "." + std::to_string(n) + ".ql-bak");
  }
  return backup;
}

Status write_journal_file(const fs::path& root, const std::string& relative,
                          const std::string& text) {
  auto path = resolve_journal_path(root, relative);
  if (!path) return path.failure();
  return safe_write(path.value(), text, holds_unseen_bytes(path.value()));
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
    resolved /= fs::path(std::string(piece));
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
  if (path.has_parent_path()) {
    if (auto created = platform::create_folders(path.parent_path()); !created) return created;
  }
  const fs::path temporary = temporary_companion(path);
  if (auto written = platform::write_file_synced(temporary, text); !written) return written;
  if (platform::file_kind(path) != FileKind::missing) {
    return platform::replace_file(temporary, path, choose_backup(path), keep_old);
  }
  return platform::move_file(temporary, path);
}

Status collect_markdown_files(const fs::path& root, std::string_view name, FolderFiles& files) {
  const fs::path folder = root / name;
  if (platform::file_kind(folder) != FileKind::folder) return done();
  auto entries = platform::list_folder(folder);
  if (!entries) return entries.failure();
  for (const std::string& entry : entries.value()) {
    const bool taken = entry.ends_with(".md") && is_valid_utf8(entry) &&
                       platform::file_kind(folder / entry) == FileKind::file;
    if (!taken) continue;
    auto bytes = platform::read_file(folder / entry);
    if (bytes && is_valid_utf8(bytes.value())) {
      files.emplace(std::string(name) + "/" + entry, std::move(bytes).value());
    }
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

Status write_files(const fs::path& root, const FolderFiles& files) {
  if (auto created = platform::create_folders(root); !created) return created;
  for (const auto& [relative, text] : files) {
    if (relative == kSidecarName) continue;
    if (auto written = write_journal_file(root, relative, text); !written) return written;
  }
  if (auto sidecar = files.find(std::string(kSidecarName)); sidecar != files.end()) {
    return write_journal_file(root, sidecar->first, sidecar->second);
  }
  return done();
}

Status remove_files(const fs::path& root, const std::vector<std::string>& paths) {
  for (const std::string& relative : paths) {
    auto path = resolve_journal_path(root, relative);
    if (!path) return path.failure();
    if (platform::file_kind(path.value()) == FileKind::missing) continue;
    if (auto removed = platform::remove_file(path.value()); !removed) return removed;
  }
  return done();
}

}  // namespace dovrel
