#include "commands.h"

#include <chrono>
#include <memory>

#include "journal_files.h"
#include "links.h"
#include "platform.h"
#include "recovery.h"
#include "text_files.h"
#include "utf8.h"

namespace dovrel {
namespace {

using Type = ArgumentType;

Result<json> to_json(const Status& status) {
  if (!status) return status.failure();
  return json(nullptr);
}

fs::path path_argument(const json& arguments, const char* name) {
  return fs::path(arguments.at(name).get<std::string>());
}

// The dialog's answer as the page sees it: the path as text, or null.
Result<json> answer_json(const DialogAnswer& answer) {
  if (!answer) return answer.failure();
  if (!answer.value()) return json(nullptr);
  return json(to_utf8_lossy(answer.value()->native()));
}

// Remembers the file a dialog answered, so that the text file commands can
// refuse every other path.
std::optional<ChosenFile> chosen_file(const DialogAnswer& answer) {
  if (!answer || !answer.value()) return std::nullopt;
  const fs::path& path = *answer.value();
  return ChosenFile{to_utf8_lossy(path.native()), path};
}

// The files the user chose in this run; the only state commands keep.
struct ChosenFiles {
  std::optional<ChosenFile> opened;
  std::optional<ChosenFile> saved;
};

}  // namespace

HostServices system_services(Dialogs& dialogs) {
  return HostServices{platform::config_folder, platform::documents_folder,
                      platform::open_with_default_handler, &dialogs};
}

void add_commands(Bridge& bridge, HostServices services) {
  const auto host = std::make_shared<const HostServices>(std::move(services));
  const auto chosen = std::make_shared<ChosenFiles>();

  bridge.add_command("load_settings", {}, [host](const json&) -> Result<json> {
    auto file = settings_path(host->config_folder());
    if (!file) return file.failure();
    auto settings = load_settings(file.value());
    if (!settings) return settings.failure();
    const auto& data_dir = settings.value().data_dir;
    return json{{"dataDir", data_dir ? json(*data_dir) : json(nullptr)}};
  });

  bridge.add_command("save_settings", {{"dataDir", Type::text_or_null}},
                     [host](const json& arguments) -> Result<json> {
                       auto file = settings_path(host->config_folder());
                       if (!file) return file.failure();
                       const json& data_dir = arguments.at("dataDir");
                       Settings settings;
                       if (data_dir.is_string()) settings.data_dir = data_dir.get<std::string>();
                       return to_json(save_settings(file.value(), settings));
                     });

  bridge.add_command("default_data_dir", {}, [host](const json&) -> Result<json> {
    auto folder = default_data_dir(host->documents_folder());
    if (!folder) return folder.failure();
    return json(folder.value());
  });

  bridge.add_command("open_data_dir", {{"path", Type::text}},
                     [host](const json& arguments) -> Result<json> {
                       return to_json(open_data_dir(
                           arguments.at("path").get_ref<const std::string&>(), host->open_uri));
                     });

  bridge.add_command("keep_recovery_copy", {{"contents", Type::text}},
                     [host](const json& arguments) -> Result<json> {
                       auto folder = recovery_folder(host->config_folder());
                       if (!folder) return folder.failure();
                       auto copy = keep_recovery_copy(
                           folder.value(), arguments.at("contents").get_ref<const std::string&>(),
                           std::chrono::system_clock::now());
                       if (!copy) return copy.failure();
                       return json(to_utf8_lossy(copy.value().native()));
                     });

  bridge.add_command("take_recovered_copies", {}, [host](const json&) -> Result<json> {
    auto folder = recovery_folder(host->config_folder());
    if (!folder) return folder.failure();
    auto copies = take_unannounced_copies(folder.value());
    if (!copies) return copies.failure();
    json paths = json::array();
    for (const fs::path& copy : copies.value()) paths.push_back(to_utf8_lossy(copy.native()));
    return paths;
  });

  bridge.add_command("read_tree", {{"root", Type::text}}, [](const json& arguments) -> Result<json> {
    auto tree = read_tree(path_argument(arguments, "root"));
    if (!tree) return tree.failure();
    // The texts move into the answer: a whole journal is megabytes.
    json files = json::object();
    for (auto& [path, text] : tree.value().files) files[path] = std::move(text);
    json answer = json::object();
    answer["files"] = std::move(files);
    answer["missing"] = tree.value().missing;
    return answer;
  });

  // A root that was not there (a new folder, or one removed or renamed while
  // the program runs) is made, and the answer says so: the page then knows
  // that the folder holds only this batch, not the rest of its journal.
  bridge.add_command("write_files", {{"root", Type::text}, {"files", Type::text_map}},
                     [](const json& arguments) -> Result<json> {
                       const fs::path root = path_argument(arguments, "root");
                       const bool made_root =
                           platform::file_kind(root) == platform::FileKind::missing;
                       auto written = write_files(root, arguments.at("files").get<FolderFiles>());
                       if (!written) return written.failure();
                       return made_root ? json{{"createdRoot", true}} : json(nullptr);
                     });

  bridge.add_command(
      "remove_files", {{"root", Type::text}, {"paths", Type::text_list}},
      [](const json& arguments) -> Result<json> {
        return to_json(remove_files(path_argument(arguments, "root"),
                                    arguments.at("paths").get<std::vector<std::string>>()));
      });

  bridge.add_command("pick_folder", {}, [host](const json&) -> Result<json> {
    return answer_json(host->dialogs->pick_folder());
  });

  bridge.add_command("pick_save_file", {{"defaultName", Type::text}},
                     [host, chosen](const json& arguments) -> Result<json> {
                       const DialogAnswer answer = host->dialogs->pick_save_file(
                           arguments.at("defaultName").get_ref<const std::string&>());
                       chosen->saved = chosen_file(answer);
                       return answer_json(answer);
                     });

  bridge.add_command("pick_open_file", {}, [host, chosen](const json&) -> Result<json> {
    const DialogAnswer answer = host->dialogs->pick_open_file();
    chosen->opened = chosen_file(answer);
    return answer_json(answer);
  });

  bridge.add_command("write_text_file", {{"path", Type::text}, {"contents", Type::text}},
                     [chosen](const json& arguments) -> Result<json> {
                       return to_json(write_text_file(
                           chosen->saved, arguments.at("path").get_ref<const std::string&>(),
                           arguments.at("contents").get_ref<const std::string&>()));
                     });

  bridge.add_command("read_text_file", {{"path", Type::text}},
                     [chosen](const json& arguments) -> Result<json> {
                       auto text = read_text_file(
                           chosen->opened, arguments.at("path").get_ref<const std::string&>());
                       if (!text) return text.failure();
                       return json(std::move(text).value());
                     });

  bridge.add_command("open_url", {{"url", Type::text}},
                     [host](const json& arguments) -> Result<json> {
                       return to_json(
                           open_url(arguments.at("url").get_ref<const std::string&>(),
                                    host->open_uri));
                     });
}

}  // namespace dovrel
