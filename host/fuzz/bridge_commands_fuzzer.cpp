// Fuzzes the command bridge with the host's real command registry: page
// messages of any shape are checked, dispatched and answered exactly once,
// with an answer that can be sent back to the page; a message refused by the
// argument checks runs nothing; and no command touches anything outside the
// journal layout. Every command works inside a temporary folder: the journal
// root is always that folder's "journal", the dialogs answer paths inside it,
// and any other path argument is moved into it ("@chosen" stands for the file
// the dialogs chose, so that the text file commands can be reached).
// Input: one message as JSON, or an array of up to eight messages.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands.h"
#include "utf8.h"

namespace {

namespace fs = std::filesystem;
using dovrel::json;

[[noreturn]] void fault(const char* what, const json& message, const std::string& detail = {}) {
  std::fprintf(stderr, "bridge: %s\n  message: %s\n  %s\n", what,
               message.dump(-1, ' ', false, json::error_handler_t::replace).c_str(),
               detail.c_str());
  std::abort();
}

// A temporary folder on a memory file system when there is one: the commands
// flush what they write, which a disk makes slow.
fs::path make_sandbox() {
  const char* chosen = std::getenv("DOVREL_FUZZ_TMP");
  fs::path base = chosen != nullptr && *chosen != '\0' ? fs::path(chosen)
                  : fs::is_directory("/dev/shm")       ? fs::path("/dev/shm")
                                                       : fs::temp_directory_path();
  std::string pattern = (base / "dovrel-fuzz-bridge-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

const fs::path& sandbox() {
  static const fs::path folder = [] {
    fs::path made = make_sandbox();
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(sandbox(), ignored);
    });
    return made;
  }();
  return folder;
}

// Answers a fixed path inside the sandbox and counts the questions.
class SandboxDialogs : public dovrel::Dialogs {
 public:
  int asked = 0;
  dovrel::DialogAnswer pick_folder() override { return answer("picked"); }
  dovrel::DialogAnswer pick_save_file(std::string_view) override { return answer("chosen.md"); }
  dovrel::DialogAnswer pick_open_file() override { return answer("chosen.md"); }
  dovrel::QuestionAnswer confirm(std::string_view, std::string_view) override {
    ++asked;
    return true;
  }

 private:
  dovrel::DialogAnswer answer(const char* name) {
    ++asked;
    return std::optional<fs::path>(sandbox() / name);
  }
};

// The message with every path argument moved into the sandbox.
json confined(json message) {
  if (!message.is_object()) return message;
  const auto arguments = message.find("args");
  if (arguments == message.end() || !arguments->is_object()) return message;
  const auto root = arguments->find("root");
  if (root != arguments->end() && root->is_string()) *root = (sandbox() / "journal").string();
  const auto path = arguments->find("path");
  if (path != arguments->end() && path->is_string()) {
    const std::string& given = path->get_ref<const std::string&>();
    if (given == "@chosen") {
      *path = (sandbox() / "chosen.md").string();
    } else if (!dovrel::trim_unicode_space(given).empty()) {
      *path = (sandbox() / "elsewhere").string();
    }
  }
  return message;
}

// Whether the sandbox holds nothing the commands may not leave there: the
// journal's own files, the settings and recovery files under "config", the
// chosen file with its companions, and the folder `open_data_dir` creates.
// Answers the first stray path, or nothing.
std::optional<fs::path> stray_file() {
  for (const auto& entry : fs::recursive_directory_iterator(sandbox())) {
    const fs::path inside = entry.path().lexically_relative(sandbox());
    const std::string top = inside.begin()->string();
    const auto depth = std::distance(inside.begin(), inside.end());
    // The history lies in the data folder, under the application's folder only.
    if (top == "data") {
      if (depth >= 2 && std::next(inside.begin())->string() != "app.dovrel.journal") return inside;
      continue;
    }
    if (top == "config" || top == "elsewhere") {
      if (top == "elsewhere" && !entry.is_directory()) return inside;
      continue;
    }
    if (top == "chosen.md" || top == "chosen.md.tmp" || top == "chosen.ql-bak") continue;
    if (top != "journal") return inside;
    if (depth == 1) continue;
    const std::string second = std::next(inside.begin())->string();
    if (depth == 2 && second.starts_with("dovrel.")) continue;  // the sidecar and companions
    const bool folder = second == "journals" || second == "notebooks";
    if (folder && depth == 2 && entry.is_directory()) continue;
    if (folder && depth == 3 && !entry.is_directory()) continue;
    return inside;
  }
  return std::nullopt;
}

bool sandbox_is_empty() { return fs::is_empty(sandbox()); }

void empty_sandbox() {
  for (const auto& entry : fs::directory_iterator(sandbox())) fs::remove_all(entry.path());
}

// A failure the bridge itself answers before any command runs.
bool refused_by_bridge(const dovrel::Result<json>& result) {
  if (result) return false;
  const std::string& error = result.error();
  return error.starts_with("Unknown command ") || error.starts_with("The arguments of ") ||
         error.starts_with("The command ") || error.starts_with("The argument ") ||
         error == "The host could not read the message.";
}

void post_one(dovrel::Bridge& bridge, const json& message, const SandboxDialogs& dialogs,
              const int& opened) {
  const bool was_empty = sandbox_is_empty();
  const int asked_before = dialogs.asked;
  const int opened_before = opened;
  int replies = 0;
  std::optional<dovrel::Result<json>> answer;
  bridge.post(message, [&](dovrel::Result<json> result) {
    ++replies;
    answer = std::move(result);
  });
  if (replies != 1) fault("the message was not answered exactly once", message);
  try {
    (void)dovrel::reply_envelope(*answer).dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const std::exception& error) {
    fault("the answer cannot be sent", message, error.what());
  }
  // A command reports its failures as values: an exception of the JSON or the
  // file system library that reached the bridge is a fault of that command.
  if (!*answer && (answer->error().starts_with("[json.exception") ||
                   answer->error().starts_with("filesystem error"))) {
    fault("a command threw", message, answer->error());
  }
  if (refused_by_bridge(*answer) && (dialogs.asked != asked_before || opened != opened_before ||
                                     (was_empty && !sandbox_is_empty()))) {
    fault("a refused message ran its command", message, answer->error());
  }
  if (const auto stray = stray_file()) fault("a file outside the layout", message, stray->string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const json input =
      json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (input.is_discarded()) return 0;  // the shell answers such a message itself

  SandboxDialogs dialogs;
  int opened = 0;
  dovrel::HostServices services;
  services.config_folder = [] { return std::optional<fs::path>(sandbox() / "config"); };
  services.documents_folder = [] { return std::optional<fs::path>(sandbox() / "documents"); };
  services.data_folder = [] { return std::optional<fs::path>(sandbox() / "data"); };
  services.open_uri = [&opened](const std::string&) {
    ++opened;
    return dovrel::done();
  };
  services.show_folder = [&opened](const fs::path&) {
    ++opened;
    return dovrel::done();
  };
  services.dialogs = &dialogs;
  dovrel::Bridge bridge;
  dovrel::add_commands(bridge, services);

  if (input.is_array()) {
    std::size_t count = 0;
    for (const json& message : input) {
      if (++count > 8) break;
      post_one(bridge, confined(message), dialogs, opened);
    }
  } else {
    post_one(bridge, confined(input), dialogs, opened);
  }
  empty_sandbox();
  return 0;
}
