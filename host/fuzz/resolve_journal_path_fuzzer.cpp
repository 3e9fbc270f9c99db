// Fuzzes `resolve_journal_path`: every relative path it accepts must name the
// sidecar or a file directly inside "journals" or "notebooks" of the root,
// lexically and on disk, and it must accept exactly the paths of that shape.
// Input: one byte choosing the root, then the relative path's bytes.

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "journal_files.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fault(const char* what, std::string_view relative, const fs::path& result) {
  std::fprintf(stderr, "resolve_journal_path: %s\n  relative: %.*s\n  result: %s\n", what,
               static_cast<int>(relative.size()), relative.data(), result.c_str());
  std::abort();
}

// A real journal folder with its two sub-folders, so that an accepted path can
// also be resolved on disk.
fs::path make_fixture() {
  std::string pattern = (fs::temp_directory_path() / "dovrel-fuzz-root-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  const fs::path root = pattern;
  fs::create_directory(root / "journals");
  fs::create_directory(root / "notebooks");
  return root;
}

const fs::path& fixture() {
  static const fs::path root = [] {
    fs::path made = make_fixture();
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(fixture(), ignored);
    });
    return made;
  }();
  return root;
}

// The rule written out on its own: the sidecar, or one file name directly in
// one of the two folders that is not empty, "." or "..", and holds no colon
// and no NUL (a system call would cut the name short there).
bool expected_to_accept(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path == "dovrel.json") return true;
  for (const std::string_view folder : {"journals/", "notebooks/"}) {
    if (!path.starts_with(folder)) continue;
    const std::string_view name = std::string_view(path).substr(folder.size());
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/:\0", 3)) == std::string_view::npos;
  }
  return false;
}

// Whether `inner` lies inside `outer` once both are lexically normal: the
// relative path between them neither climbs nor is empty.
bool lies_inside(const fs::path& inner, const fs::path& outer) {
  const fs::path relative = inner.lexically_normal().lexically_relative(outer.lexically_normal());
  if (relative.empty() || relative == ".") return false;
  return *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::array<fs::path, 6> roots = {fixture(),          "/srv/journal", "/srv/journal/",
                                         "relative/journal", "/srv/a/../b",  "/"};
  const fs::path& root = roots[data[0] % roots.size()];
  const std::string_view relative(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto resolved = dovrel::resolve_journal_path(root, relative);
  if (resolved.ok() != expected_to_accept(std::string(relative))) {
    fault(resolved.ok() ? "accepted a path outside the layout" : "refused a journal path", relative,
          resolved.ok() ? resolved.value() : fs::path());
  }
  if (!resolved) {
    if (resolved.error() != dovrel::kInvalidJournalPath)
      fault("unexpected failure text", relative, {});
    return 0;
  }
  const fs::path& path = resolved.value();
  if (path.native().find('\0') != std::string::npos) fault("a NUL in the result", relative, path);
  if (!lies_inside(path, root)) fault("the result leaves the root", relative, path);

  // Sidecar or one name inside one of the two folders, nothing deeper.
  const fs::path inside = path.lexically_relative(root);
  const auto pieces = std::distance(inside.begin(), inside.end());
  const fs::path first = *inside.begin();
  const bool layout = (pieces == 1 && first == "dovrel.json") ||
                      (pieces == 2 && (first == "journals" || first == "notebooks"));
  if (!layout) fault("the result is not in the folder layout", relative, path);

  // On disk: no piece may climb out once the file system resolves it.
  if (root == fixture()) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(path, error);
    static const fs::path real_root = fs::canonical(fixture());
    if (!error && !lies_inside(real, real_root)) {
      fault("the resolved file leaves the root", relative, real);
    }
  }
  return 0;
}
