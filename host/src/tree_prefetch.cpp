#include "tree_prefetch.h"

#include "folder_versions.h"
#include "journal_files.h"
#include "platform.h"

namespace dovrel {
namespace {

std::int64_t nanoseconds_since_epoch(std::chrono::system_clock::time_point moment) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch()).count();
}

}  // namespace

Result<json> read_tree_answer(const fs::path& root) {
  auto tree = read_tree(root);
  if (!tree) return tree.failure();
  // The version of each file, so that later writes can say what they expect.
  json versions = versions_of(tree.value().files);
  // The texts move into the answer: a whole journal is megabytes.
  json files = json::object();
  for (auto& [path, text] : tree.value().files) files[path] = std::move(text);
  json answer = json::object();
  answer["versions"] = std::move(versions);
  answer["files"] = std::move(files);
  answer["missing"] = tree.value().missing;
  return answer;
}

TreePrefetch::TreePrefetch(fs::path root, std::chrono::system_clock::time_point unseen_from)
    : root_(std::move(root)),
      unseen_from_(nanoseconds_since_epoch(unseen_from)),
      // Started last, once every member it uses is in place.
      reader_([this] {
        Result<json> answer = read_tree_answer(root_);
        if (answer.ok()) {
          // The reply as a plain assignment of its JSON text, which the
          // engine reads like JSON rather than as a script. Other than ASCII
          // characters go as escapes: a script of ASCII alone travels to the
          // page and is read there as one byte a character, not two.
          early_script_ = "window." + std::string(kEarlyAnswerGlobal) +
                          " = {\"ok\":true,\"value\":" +
                          answer.value().dump(-1, ' ', true, json::error_handler_t::replace) + "};";
        }
        std::function<void()> done;
        {
          std::lock_guard lock(taking_);
          answer_ = std::move(answer);
          read_done_ = true;
          done = std::move(when_read_);
        }
        read_finished_.notify_all();
        if (done) done();
      }) {}

void TreePrefetch::when_read(std::function<void()> done) {
  {
    std::lock_guard lock(taking_);
    if (!read_done_) {
      when_read_ = std::move(done);
      return;
    }
  }
  done();
}

TreePrefetch::~TreePrefetch() {
  if (reader_.joinable()) reader_.join();
}

std::optional<std::string> TreePrefetch::early_page_script() {
  std::lock_guard lock(taking_);
  if (taken_ || handed_to_page_ || !read_done_) return std::nullopt;
  if (!answer_ || !answer_->ok()) return std::nullopt;
  handed_to_page_ = true;
  read_missing_ = answer_->value().at("missing").get<bool>();
  // The page holds the answer now; a read that finds the folder changed reads it again.
  answer_.reset();
  return std::move(early_script_);
}

std::optional<json> TreePrefetch::take(const fs::path& root) {
  std::unique_lock lock(taking_);
  if (taken_ || root != root_) return std::nullopt;
  taken_ = true;
  if (handed_to_page_) {
    if (!unchanged_since_read(read_missing_)) return std::nullopt;
    return kEarlyAnswerMarker;
  }
  read_finished_.wait(lock, [this] { return read_done_; });
  early_script_.clear();
  early_script_.shrink_to_fit();
  std::optional<Result<json>> answer = std::move(answer_);
  answer_.reset();
  if (!answer || !answer->ok()) return std::nullopt;
  json value = std::move(*answer).value();
  if (!unchanged_since_read(value.at("missing").get<bool>())) return std::nullopt;
  return value;
}

bool TreePrefetch::unchanged_since_read(bool read_missing) const {
  const auto changed_before_read = [this](const fs::path& folder) {
    const auto latest = platform::latest_change_in_folder(folder);
    return latest.has_value() && *latest < unseen_from_;
  };
  // A missing root is answered as missing as long as it still is; a root
  // made since changed after the read.
  if (read_missing) return platform::file_kind(root_) == platform::FileKind::missing;
  // The root's own entries include the sidecar and both sub-folders, so a
  // sub-folder made, removed or renamed since shows there.
  if (!changed_before_read(root_)) return false;
  for (const char* name : {"journals", "notebooks"}) {
    const fs::path folder = root_ / name;
    if (platform::file_kind(folder) == platform::FileKind::missing) continue;
    if (!changed_before_read(folder)) return false;
  }
  return true;
}

}  // namespace dovrel
