// The crash storm of the write path: a child process writes batches of
// journal files through `write_files` and `remove_files` without pause, as
// the page's write-behind sends them (day and notebook files, then the
// sidecar alone, then the removals), and the parent kills it with SIGKILL
// after a random moment, checks every file of the folder and starts the next
// child on the same folder, companions of earlier kills included.
//
// After each kill every file must hold exactly the version it held before the
// batch that was running or the one that batch wrote, never a mix, never an
// empty file that had text; the sidecar must parse and may only name file
// versions that are on disk; `read_tree` must answer exactly the journal
// files and no companion; and bytes that are not UTF-8, which the page never
// saw, must survive under the file's name or a backup name.
//
//   crash_writer [--kills N] [--seed S] [--folder DIR]
//   crash_writer --self-test     (the checker finds each planted fault)
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "journal_files.h"
#include "platform.h"
#include "utf8.h"

namespace {

namespace fs = std::filesystem;
using dovrel::FolderFiles;

// The files of the storm: twenty days, four notebooks (the last of which
// starts out holding bytes that are not UTF-8), and the sidecar.
constexpr int kDays = 20;
constexpr int kNotebooks = 4;
constexpr int kUnseen = kDays + kNotebooks - 1;
constexpr int kSidecar = kDays + kNotebooks;
constexpr int kPaths = kSidecar + 1;
constexpr std::string_view kUnseenBytes = "kept \xff\xfe\x80 not text\n";
constexpr std::size_t kSidecarRoom = 8192;

std::string path_of(int index) {
  if (index == kSidecar) return std::string(dovrel::kSidecarName);
  if (index < kDays) {
    char name[32];
    std::snprintf(name, sizeof name, "journals/2023-01-%02d.md", index + 1);
    return name;
  }
  static const char* const kNames[kNotebooks] = {"idea", "work-log", "book", "unseen"};
  return std::string("notebooks/") + kNames[index - kDays] + ".md";
}

std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// What a path holds at a version: nothing (deleted), or a text made from the
// seed, the path and the version alone, so the checker can make it again.
// Version 0 is the start: absent, except the unseen notebook's raw bytes.
std::optional<std::string> version_text(std::uint64_t seed, int path, std::uint32_t version) {
  if (version == 0) {
    if (path == kUnseen) return std::string(kUnseenBytes);
    return std::nullopt;
  }
  std::uint64_t h = mix(seed ^ mix(static_cast<std::uint64_t>(path) << 32 | version));
  if (path != kUnseen && h % 8 == 0) return std::nullopt;
  if (path >= kDays && h % 16 == 1) return std::string();  // an empty notebook
  const std::size_t length = h % 100 < 5 ? 100000 + h % 200000 : h % 12000;
  std::string text = path_of(path) + " v" + std::to_string(version) + "\n";
  static const char* const kPieces[] = {"a", "b", "e", " ", "\n", "é", "日", "✓", "q", "z"};
  while (text.size() < length) {
    h = mix(h);
    for (int i = 0; i < 8 && text.size() < length; ++i) text += kPieces[(h >> (i * 8)) % 10];
  }
  text += "\nend v" + std::to_string(version) + "\n";
  return text;
}

// Shared between the parent and its children: what each path held before the
// running batch (`committed`) and what that batch writes (`started`), and the
// sidecar texts of both, so that a kill loses none of it.
struct Progress {
  std::atomic<std::uint32_t> committed[kPaths];
  std::atomic<std::uint32_t> started[kPaths];
  std::atomic<std::uint32_t> phase;  // 0 between batches, 1 files, 2 sidecar, 3 removals
  std::atomic<std::uint64_t> batches;
  char committed_sidecar[kSidecarRoom];
  char started_sidecar[kSidecarRoom];
};

enum Phase : std::uint32_t { kBetween = 0, kFiles = 1, kSidecarPhase = 2, kRemovals = 3 };

// The sidecar of the storm: the shape the page writes, and the version of
// every file it refers to.
std::string sidecar_text(const Progress& progress, std::uint32_t version) {
  nlohmann::ordered_json sidecar;
  sidecar["version"] = 2;
  sidecar["keywords"] = {"idea", "work-log", "book"};
  sidecar["filed"] = {"2023-01-01\nidea\nstorm " + std::to_string(version)};
  nlohmann::ordered_json files = nlohmann::ordered_json::object();
  for (int p = 0; p < kSidecar; ++p) files[path_of(p)] = progress.committed[p].load();
  sidecar["versions"] = files;
  return sidecar.dump(2) + "\n";
}

void copy_text(char* room, const std::string& text) {
  const std::size_t size = std::min(text.size(), kSidecarRoom - 1);
  std::memcpy(room, text.data(), size);
  room[size] = '\0';
}

// The child: batch after batch until it is killed. Exits non-zero only when a
// write fails, which the parent reports.
[[noreturn]] void write_forever(const fs::path& root, std::uint64_t seed, std::uint64_t round,
                                Progress& progress) {
  std::mt19937_64 random(mix(seed ^ mix(round)));
  for (;;) {
    std::vector<int> batch;
    if (random() % 10 == 0) {
      for (int p = 0; p < kSidecar; ++p) batch.push_back(p);  // large: one flush for all
    } else {
      const int count = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < count; ++i) {
        const int p = static_cast<int>(random() % kSidecar);
        if (std::find(batch.begin(), batch.end(), p) == batch.end()) batch.push_back(p);
      }
    }
    FolderFiles files;
    std::vector<std::string> removals;
    for (int p : batch) {
      const std::uint32_t version = progress.committed[p].load() + 1;
      progress.started[p].store(version);
      if (auto text = version_text(seed, p, version)) {
        files[path_of(p)] = *text;
      } else {
        removals.push_back(path_of(p));
      }
    }
    progress.phase.store(kFiles);
    if (!files.empty() && !dovrel::write_files(root, files)) _exit(3);
    for (int p : batch) {
      if (files.count(path_of(p)) != 0) progress.committed[p].store(progress.started[p].load());
    }

    const std::uint32_t sidecar_version = progress.committed[kSidecar].load() + 1;
    const std::string sidecar = sidecar_text(progress, sidecar_version);
    copy_text(progress.started_sidecar, sidecar);
    progress.started[kSidecar].store(sidecar_version);
    progress.phase.store(kSidecarPhase);
    if (!dovrel::write_files(root, {{std::string(dovrel::kSidecarName), sidecar}})) _exit(4);
    copy_text(progress.committed_sidecar, sidecar);
    progress.committed[kSidecar].store(sidecar_version);

    progress.phase.store(kRemovals);
    if (!dovrel::remove_files(root, removals)) _exit(5);
    for (int p : batch) progress.committed[p].store(progress.started[p].load());
    progress.phase.store(kBetween);
    progress.batches.fetch_add(1);
  }
}

// What one check found; each string names a fault and its file.
struct Verdict {
  std::vector<std::string> faults;
  int files_checked = 0;
  int companions = 0;
};

std::optional<std::string> read_bytes(const fs::path& path) {
  if (dovrel::platform::file_kind(path) != dovrel::platform::FileKind::file) return std::nullopt;
  auto bytes = dovrel::platform::read_file(path);
  if (!bytes) return std::nullopt;
  return bytes.value();
}

bool is_companion(const std::string& name) {
  return name.ends_with(".tmp") || name.ends_with(".ql-bak");
}

// Checks the folder against what the progress says each file may hold.
Verdict check_folder(const fs::path& root, std::uint64_t seed, const Progress& progress) {
  Verdict verdict;
  auto fault = [&](const std::string& kind, int p) {
    verdict.faults.push_back(kind + ": " + path_of(p));
  };
  std::array<std::uint32_t, kPaths> on_disk{};
  FolderFiles expected_tree;
  for (int p = 0; p < kPaths; ++p) {
    ++verdict.files_checked;
    const std::uint32_t committed = progress.committed[p].load();
    const std::uint32_t started = progress.started[p].load();
    const std::optional<std::string> found = read_bytes(root / path_of(p));
    if (found && dovrel::is_valid_utf8(*found)) expected_tree[path_of(p)] = *found;
    if (p == kSidecar) {
      const std::string old_text = progress.committed_sidecar;
      const std::string new_text = progress.started_sidecar;
      const bool may_be_absent = committed == 0;
      if (!found) {
        if (!may_be_absent) fault("lost", p);
        continue;
      }
      if (!nlohmann::json::accept(*found)) fault("sidecar-unparsable", p);
      if (*found != old_text && *found != new_text) {
        fault(found->empty() ? "emptied" : "mixed", p);
        continue;
      }
      // Every file version the sidecar names is on disk, or a later one.
      const auto sidecar = nlohmann::json::parse(*found);
      for (int q = 0; q < kSidecar; ++q) {
        const std::uint32_t named = sidecar["versions"].value(path_of(q), 0U);
        if (on_disk[q] < named) fault("sidecar-ahead-of-file", q);
      }
      continue;
    }
    const auto old_version = version_text(seed, p, committed);
    const auto new_version = version_text(seed, p, started);
    if (found == old_version) {
      on_disk[p] = committed;
    } else if (found == new_version) {
      on_disk[p] = started;
    } else if (!found) {
      fault("lost", p);
    } else if (!old_version && !new_version) {
      fault("resurrected", p);
    } else {
      bool stale = false;
      for (std::uint32_t v = 0; v < committed && !stale; ++v) {
        stale = version_text(seed, p, v) == found && found != old_version;
      }
      fault(stale ? "stale" : found->empty() ? "emptied" : "mixed", p);
    }
  }

  // The raw bytes of the unseen notebook live on under its name or a backup.
  if (progress.committed[kUnseen].load() > 0 || progress.started[kUnseen].load() > 0) {
    bool kept = read_bytes(root / path_of(kUnseen)) == std::string(kUnseenBytes);
    for (const auto& entry : fs::directory_iterator(root / "notebooks")) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("unseen") && name.ends_with(".ql-bak")) {
        kept = kept || read_bytes(entry.path()) == std::string(kUnseenBytes);
      }
    }
    if (!kept) fault("unseen-bytes-lost", kUnseen);
  }

  for (const char* sub : {"", "journals", "notebooks"}) {
    if (!fs::is_directory(root / sub)) continue;
    for (const auto& entry : fs::directory_iterator(root / sub)) {
      if (is_companion(entry.path().filename().string())) ++verdict.companions;
    }
  }
  auto tree = dovrel::read_tree(root);
  if (!tree) {
    verdict.faults.push_back("read_tree failed: " + tree.error());
  } else if (tree.value().files != expected_tree) {
    verdict.faults.push_back("read_tree answers other files than the folder's journal files");
  }
  return verdict;
}

Progress* shared_progress() {
  void* memory =
      mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  return new (memory) Progress{};
}

void prepare_folder(const fs::path& root) {
  fs::remove_all(root);
  fs::create_directories(root / "notebooks");
  fs::create_directories(root / "journals");
  (void)dovrel::platform::write_file(root / path_of(kUnseen), kUnseenBytes, false);
}

void sleep_micros(long micros) {
  timespec pause{micros / 1000000, (micros % 1000000) * 1000};
  nanosleep(&pause, nullptr);
}

int run_storm(const fs::path& root, std::uint64_t seed, int kills) {
  Progress* progress = shared_progress();
  if (progress == nullptr) return 2;
  prepare_folder(root);
  std::mt19937_64 random(mix(seed));
  std::array<int, 4> by_phase{};
  long files_checked = 0;
  int with_companions = 0;
  int faults = 0;
  for (int round = 0; round < kills; ++round) {
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) write_forever(root, seed, static_cast<std::uint64_t>(round), *progress);
    sleep_micros(static_cast<long>(random() % 40000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) {
      std::printf("round %d: the writer ended by itself (status %d): a write failed\n", round,
                  WEXITSTATUS(status));
      ++faults;
    }
    const std::uint32_t phase = progress->phase.load();
    ++by_phase[phase];
    const Verdict verdict = check_folder(root, seed, *progress);
    files_checked += verdict.files_checked;
    if (verdict.companions > 0) ++with_companions;
    for (const std::string& fault : verdict.faults) {
      std::printf("round %d (phase %u): %s\n", round, phase, fault.c_str());
      ++faults;
    }
    // The next child goes on from what the folder holds now.
    for (int p = 0; p < kPaths; ++p) {
      if (progress->started[p].load() != progress->committed[p].load()) {
        const auto found = read_bytes(root / path_of(p));
        const bool is_new = p == kSidecar
                                ? found == std::string(progress->started_sidecar)
                                : found == version_text(seed, p, progress->started[p].load());
        if (is_new) {
          progress->committed[p].store(progress->started[p].load());
          if (p == kSidecar)
            std::memcpy(progress->committed_sidecar, progress->started_sidecar, kSidecarRoom);
        }
        progress->started[p].store(progress->committed[p].load());
      }
    }
    progress->phase.store(kBetween);
    if ((round + 1) % 1000 == 0) {
      std::printf("%d kills, %d faults so far\n", round + 1, faults);
      std::fflush(stdout);
    }
  }
  std::printf(
      "write-path crash storm: %d kills (%d between batches, %d writing files, %d writing the "
      "sidecar, %d removing), %llu batches written, %ld files checked, %d kills left companion "
      "files, %d faults\n",
      kills, by_phase[kBetween], by_phase[kFiles], by_phase[kSidecarPhase], by_phase[kRemovals],
      static_cast<unsigned long long>(progress->batches.load()), files_checked, with_companions,
      faults);
  fs::remove_all(root);
  return faults == 0 ? 0 : 1;
}

// The checker's own test: a folder as a finished batch leaves it passes, and
// each planted fault is found.
int self_test(const fs::path& root) {
  constexpr std::uint64_t kSeed = 7;
  // A version of each path that holds text, and one that deletes it.
  auto first_version = [&](int p, bool with_text, std::uint32_t from) {
    std::uint32_t v = from;
    while (version_text(kSeed, p, v).has_value() != with_text ||
           (with_text && version_text(kSeed, p, v)->empty())) {
      ++v;
    }
    return v;
  };
  struct Case {
    const char* name;
    std::function<void(Progress&)> plant;
    const char* expected;  // the start of the fault's text, or nullptr for none
  };
  const fs::path day = root / path_of(0);
  const std::vector<Case> cases = {
      {"a folder as a batch leaves it", [](Progress&) {}, nullptr},
      {"companions beside the files",
       [&](Progress&) {
         (void)dovrel::platform::write_file(root / (path_of(1) + ".tmp"), "half", false);
         (void)dovrel::platform::write_file(root / "journals/2023-01-02.ql-bak", "old", false);
       },
       nullptr},
      {"a file cut short",
       [&](Progress&) {
         auto text = *read_bytes(day);
         (void)dovrel::platform::write_file(day, text.substr(0, text.size() / 2), false);
       },
       "mixed"},
      {"a file emptied", [&](Progress&) { (void)dovrel::platform::write_file(day, "", false); },
       "emptied"},
      {"an older version",
       [&](Progress& progress) {
         const std::uint32_t newer = first_version(0, true, progress.committed[0].load() + 1);
         progress.committed[0].store(newer);
         progress.started[0].store(newer);
       },
       "stale"},
      {"a file lost", [&](Progress&) { fs::remove(day); }, "lost"},
      {"a deleted file back",
       [&](Progress& progress) {
         const std::uint32_t v = first_version(2, false, 1);
         progress.committed[2].store(v);
         progress.started[2].store(v);
         (void)dovrel::platform::write_file(root / path_of(2), "back\n", false);
       },
       "resurrected"},
      {"a broken sidecar",
       [&](Progress&) {
         (void)dovrel::platform::write_file(root / path_of(kSidecar), "{\n", false);
       },
       "sidecar-unparsable"},
      {"a sidecar ahead of its files",
       [&](Progress& progress) {
         progress.committed[0].store(progress.committed[0].load() + 50);
         const std::string sidecar = sidecar_text(progress, 9);
         progress.committed[0].store(progress.committed[0].load() - 50);
         copy_text(progress.committed_sidecar, sidecar);
         copy_text(progress.started_sidecar, sidecar);
         (void)dovrel::platform::write_file(root / path_of(kSidecar), sidecar, false);
       },
       "sidecar-ahead-of-file"},
      {"unseen bytes overwritten",
       [&](Progress& progress) {
         progress.committed[kUnseen].store(1);
         progress.started[kUnseen].store(1);
         (void)dovrel::platform::write_file(root / path_of(kUnseen),
                                            *version_text(kSeed, kUnseen, 1), false);
       },
       "unseen-bytes-lost"},
  };
  int passed = 0;
  int failed = 0;
  for (const Case& test : cases) {
    Progress* progress = shared_progress();
    prepare_folder(root);
    // A finished batch: the first day at a version with text, the sidecar naming it.
    const std::uint32_t v = first_version(0, true, 1);
    progress->committed[0].store(v);
    progress->started[0].store(v);
    (void)dovrel::platform::write_file(day, *version_text(kSeed, 0, v), false);
    const std::string sidecar = sidecar_text(*progress, 1);
    copy_text(progress->committed_sidecar, sidecar);
    copy_text(progress->started_sidecar, sidecar);
    progress->committed[kSidecar].store(1);
    progress->started[kSidecar].store(1);
    (void)dovrel::platform::write_file(root / path_of(kSidecar), sidecar, false);

    test.plant(*progress);
    const Verdict verdict = check_folder(root, kSeed, *progress);
    const bool ok = test.expected == nullptr
                        ? verdict.faults.empty()
                        : std::any_of(verdict.faults.begin(), verdict.faults.end(),
                                      [&](const std::string& fault) {
                                        return fault.starts_with(test.expected);
                                      });
    std::printf("%s %s%s\n", ok ? "ok  " : "FAIL", test.name,
                ok || verdict.faults.empty() ? "" : (": " + verdict.faults.front()).c_str());
    ok ? ++passed : ++failed;
    munmap(progress, sizeof(Progress));
  }
  fs::remove_all(root);
  std::printf("checker self-test: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int kills = 1000;
  std::uint64_t seed = 1;
  bool test = false;
  fs::path root = fs::temp_directory_path() / ("dovrel-crash-writer-" + std::to_string(getpid()));
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--self-test") {
      test = true;
    } else if (argument == "--kills" && i + 1 < argc) {
      kills = std::atoi(argv[++i]);
    } else if (argument == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (argument == "--folder" && i + 1 < argc) {
      root = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: crash_writer [--kills N] [--seed S] [--folder DIR] | --self-test\n");
      return 2;
    }
  }
  return test ? self_test(root) : run_storm(root, seed, kills);
}
