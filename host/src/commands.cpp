#include "commands.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "command_contract.h"
#include "dictionaries.h"
#include "folder_versions.h"
#include "history.h"
#include "journal_files.h"
#include "links.h"
#include "platform.h"
#include "recovery.h"
#include "text_files.h"
#include "utf8.h"

namespace dovrel {
namespace {

Result<json> to_json(const Status& status) {
  if (!status) return status.failure();
  return json(nullptr);
}

fs::path path_argument(const json& arguments, const char* name) {
  return platform::path_from_text(arguments.at(name).get_ref<const std::string&>());
}

// The dialog's answer as the page sees it: the path as text, or null.
Result<json> answer_json(const DialogAnswer& answer) {
  if (!answer) return answer.failure();
  if (!answer.value()) return json(nullptr);
  return json(platform::path_text(*answer.value()));
}

// Remembers the file a dialog answered, so that the text file commands can
// refuse every other path.
std::optional<ChosenFile> chosen_file(const DialogAnswer& answer) {
  if (!answer || !answer.value()) return std::nullopt;
  const fs::path& path = *answer.value();
  return ChosenFile{platform::path_text(path), path};
}

// The paths of a file map, in its order.
std::vector<std::string> relative_paths(const FolderFiles& files) {
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const auto& file : files) paths.push_back(file.first);
  return paths;
}

// Whether a file still holds the version the page expects, asked once more
// right before it is replaced or removed.
UnchangedCheck still_as_expected(const ExpectedVersions& expected) {
  return [&expected](const std::string& relative, const fs::path& path) {
    const auto expectation = expected.find(relative);
    auto version = current_version(path);
    return expectation != expected.end() && version && version.value() == expectation->second;
  };
}

// `expected` as the service takes it: null is "absent".
ExpectedVersions expectations(const json& expected) {
  ExpectedVersions versions;
  for (const auto& [path, version] : expected.items()) {
    versions[path] =
        version.is_null() ? std::nullopt : std::optional<std::string>(version.get<std::string>());
  }
  return versions;
}

json usage_json(const HistoryUsage& usage) {
  return json{{"bytes", usage.bytes}, {"limitBytes", usage.limit}};
}

// The files the user chose in this run; the only state commands keep.
struct ChosenFiles {
  std::optional<ChosenFile> opened;
  std::optional<ChosenFile> saved;
};

}  // namespace

HostServices system_services(Dialogs& dialogs) {
  return HostServices{platform::config_folder, platform::documents_folder,
                      platform::open_with_default_handler, platform::show_folder, &dialogs, nullptr,
                      nullptr,
#ifdef _WIN32
                      // The web view's own spell checker takes the system's languages.
                      nullptr,
#else
                      [] { return installed_dictionaries(system_dictionary_folders()); },
#endif
                      platform::data_folder};
}

void add_commands(Bridge& bridge, HostServices services) {
  const auto host = std::make_shared<const HostServices>(std::move(services));
  const auto chosen = std::make_shared<ChosenFiles>();

  add_declared_command(bridge, "load_settings", [host](const json&) -> Result<json> {
    auto file = settings_path(host->config_folder());
    if (!file) return file.failure();
    auto settings = load_settings(file.value());
    if (!settings) return settings.failure();
    const auto& data_dir = settings.value().data_dir;
    if (host->apply_preferences) host->apply_preferences(settings.value().preferences);
    return json{{"dataDir", data_dir ? json(*data_dir) : json(nullptr)},
                {"preferences", preferences_json(settings.value().preferences)}};
  });

  add_declared_command(bridge, "save_settings", [host](const json& arguments) -> Result<json> {
    auto file = settings_path(host->config_folder());
    if (!file) return file.failure();
    const json& data_dir = arguments.at("dataDir");
    Settings settings;
    if (data_dir.is_string()) settings.data_dir = data_dir.get<std::string>();
    // Remembering the folder alone keeps the choices the file holds.
    const auto preferences = arguments.find("preferences");
    settings.preferences = preferences != arguments.end() ? read_preferences(*preferences)
                                                          : readable_preferences(file.value());
    auto saved = save_settings(file.value(), settings);
    if (saved && host->apply_preferences) host->apply_preferences(settings.preferences);
    return to_json(saved);
  });

  add_declared_command(bridge, "spell_dictionaries", [host](const json&) -> Result<json> {
    json names = json::array();
    if (host->dictionaries) {
      for (const std::string& name : host->dictionaries()) names.push_back(name);
    }
    return names;
  });

  add_declared_command(bridge, "default_data_dir", [host](const json&) -> Result<json> {
    auto folder = default_data_dir(host->documents_folder());
    if (!folder) return folder.failure();
    return json(folder.value());
  });

  add_declared_command(bridge, "open_data_dir", [host](const json& arguments) -> Result<json> {
    return to_json(
        open_data_dir(arguments.at("path").get_ref<const std::string&>(), host->show_folder));
  });

  add_declared_command(bridge, "keep_recovery_copy", [host](const json& arguments) -> Result<json> {
    auto folder = recovery_folder(host->config_folder());
    if (!folder) return folder.failure();
    auto copy =
        keep_recovery_copy(folder.value(), arguments.at("contents").get_ref<const std::string&>(),
                           std::chrono::system_clock::now());
    if (!copy) return copy.failure();
    return json(platform::path_text(copy.value()));
  });

  add_declared_command(bridge, "take_recovered_copies", [host](const json&) -> Result<json> {
    auto folder = recovery_folder(host->config_folder());
    if (!folder) return folder.failure();
    auto copies = take_unannounced_copies(folder.value());
    if (!copies) return copies.failure();
    json paths = json::array();
    for (const fs::path& copy : copies.value()) paths.push_back(platform::path_text(copy));
    return paths;
  });

  // The answer read ahead at start serves the first read of that folder,
  // when the folder did not change since.
  add_declared_command(bridge, "read_tree", [host](const json& arguments) -> Result<json> {
    const fs::path root = path_argument(arguments, "root");
    if (host->tree_prefetch) {
      if (auto answer = host->tree_prefetch->take(root)) return std::move(*answer);
    }
    return read_tree_answer(root);
  });

  // A root that was not there (a new folder, or one removed or renamed while
  // the program runs) is made, and the answer says so: the page then knows
  // that the folder holds only this batch, not the rest of its journal.
  //
  // With `expected` (the version the page last read or wrote for each file,
  // or null for "absent") a file is replaced only while it still holds that
  // version: words another program put there are never written over unseen.
  // The files that differ are named in the answer and left alone, and then
  // the batch's sidecar is not written either, since it may name what they
  // hold. The answer carries the versions of the files written. A root that
  // had to be made holds nothing to write over, so then every file is written.
  add_declared_command(bridge, "write_files", [](const json& arguments) -> Result<json> {
    const fs::path root = path_argument(arguments, "root");
    const bool made_root = platform::file_kind(root) == platform::FileKind::missing;
    FolderFiles files = arguments.at("files").get<FolderFiles>();
    const auto expected = arguments.find("expected");
    if (expected == arguments.end()) {
      auto written = write_files(root, files);
      if (!written) return written.failure();
      return made_root ? json{{"createdRoot", true}} : json(nullptr);
    }
    // A folder that was not there holds nothing that could be written over.
    const ExpectedVersions expected_versions = expectations(*expected);
    auto differing = made_root ? Result<std::vector<std::string>>(std::vector<std::string>())
                               : differing_files(root, relative_paths(files), expected_versions);
    if (!differing) return differing.failure();
    for (const std::string& path : differing.value()) files.erase(path);
    if (!differing.value().empty()) files.erase(std::string(kSidecarName));
    // Asked again just before each file's swap: a sync tool may write while
    // the batch is being prepared.
    std::vector<std::string> changed;
    auto written = write_files(
        root, files, made_root ? UnchangedCheck() : still_as_expected(expected_versions), &changed);
    if (!written) return written.failure();
    for (const std::string& path : changed) files.erase(path);
    if (!changed.empty()) files.erase(std::string(kSidecarName));
    std::vector<std::string> differ = differing.value();
    differ.insert(differ.end(), changed.begin(), changed.end());
    json answer = json{{"versions", versions_of(files)}, {"differ", differ}};
    if (made_root) answer["createdRoot"] = true;
    return answer;
  });

  // With `expected`, a file is deleted only while it holds the expected
  // version; the others are named in the answer and stay.
  add_declared_command(bridge, "remove_files", [](const json& arguments) -> Result<json> {
    const fs::path root = path_argument(arguments, "root");
    auto paths = arguments.at("paths").get<std::vector<std::string>>();
    const auto expected = arguments.find("expected");
    if (expected == arguments.end()) return to_json(remove_files(root, paths));
    const ExpectedVersions expected_versions = expectations(*expected);
    auto differing = differing_files(root, paths, expected_versions);
    if (!differing) return differing.failure();
    std::erase_if(paths, [&](const std::string& path) {
      return std::find(differing.value().begin(), differing.value().end(), path) !=
             differing.value().end();
    });
    std::vector<std::string> differ = differing.value();
    if (auto removed = remove_files(root, paths, still_as_expected(expected_versions), &differ);
        !removed) {
      return removed.failure();
    }
    return json{{"differ", differ}};
  });

  // Named journal files with their versions: what the page reads when the
  // folder changed outside or a write found other contents.
  add_declared_command(bridge, "read_files", [](const json& arguments) -> Result<json> {
    auto read = read_files(path_argument(arguments, "root"),
                           arguments.at("paths").get<std::vector<std::string>>());
    if (!read) return read.failure();
    return json{{"files", std::move(read.value().files)},
                {"versions", std::move(read.value().versions)},
                {"missing", read.value().missing}};
  });

  // The history of days and notebooks, kept in the program's data folder.
  const auto history = [host]() -> Result<fs::path> {
    return history_root(host->data_folder ? host->data_folder() : std::nullopt);
  };

  add_declared_command(bridge, "keep_versions", [history](const json& arguments) -> Result<json> {
    auto folder = history();
    if (!folder) return folder.failure();
    return to_json(keep_versions(
        folder.value(), path_argument(arguments, "root"), arguments.at("files").get<FolderFiles>(),
        arguments.at("reason").get_ref<const std::string&>(), std::chrono::system_clock::now()));
  });

  add_declared_command(bridge, "list_versions", [history](const json& arguments) -> Result<json> {
    auto folder = history();
    if (!folder) return folder.failure();
    auto versions = list_versions(folder.value(), path_argument(arguments, "root"),
                                  arguments.at("path").get_ref<const std::string&>());
    if (!versions) return versions.failure();
    json listed = json::array();
    for (const KeptVersion& version : versions.value()) {
      listed.push_back(json{{"id", version.id},
                            {"time", version.time_ms},
                            {"reason", version.reason},
                            {"size", version.size}});
    }
    return listed;
  });

  add_declared_command(bridge, "read_version", [history](const json& arguments) -> Result<json> {
    auto folder = history();
    if (!folder) return folder.failure();
    auto text = read_version(folder.value(), path_argument(arguments, "root"),
                             arguments.at("path").get_ref<const std::string&>(),
                             arguments.at("id").get_ref<const std::string&>());
    if (!text) return text.failure();
    return json(std::move(text).value());
  });

  add_declared_command(bridge, "history_usage", [history](const json&) -> Result<json> {
    auto folder = history();
    if (!folder) return folder.failure();
    auto usage = history_usage(folder.value());
    if (!usage) return usage.failure();
    return usage_json(usage.value());
  });

  add_declared_command(
      bridge, "set_history_limit", [history](const json& arguments) -> Result<json> {
        auto folder = history();
        if (!folder) return folder.failure();
        auto usage = set_history_limit(folder.value(),
                                       arguments.at("megabytes").get_ref<const std::string&>());
        if (!usage) return usage.failure();
        return usage_json(usage.value());
      });

  add_declared_command(bridge, "pick_folder", [host](const json&) -> Result<json> {
    return answer_json(host->dialogs->pick_folder());
  });

  add_declared_command(bridge, "pick_save_file",
                       [host, chosen](const json& arguments) -> Result<json> {
                         const DialogAnswer answer = host->dialogs->pick_save_file(
                             arguments.at("defaultName").get_ref<const std::string&>());
                         chosen->saved = chosen_file(answer);
                         return answer_json(answer);
                       });

  add_declared_command(bridge, "pick_open_file", [host, chosen](const json&) -> Result<json> {
    const DialogAnswer answer = host->dialogs->pick_open_file();
    chosen->opened = chosen_file(answer);
    return answer_json(answer);
  });

  // The page's one question: whether an import may replace the journal.
  add_declared_command(bridge, "confirm", [host](const json& arguments) -> Result<json> {
    const QuestionAnswer answer =
        host->dialogs->confirm(arguments.at("message").get_ref<const std::string&>(),
                               arguments.at("accept").get_ref<const std::string&>());
    if (!answer) return answer.failure();
    return json(answer.value());
  });

  add_declared_command(bridge, "write_text_file", [chosen](const json& arguments) -> Result<json> {
    return to_json(write_text_file(chosen->saved,
                                   arguments.at("path").get_ref<const std::string&>(),
                                   arguments.at("contents").get_ref<const std::string&>()));
  });

  add_declared_command(bridge, "read_text_file", [chosen](const json& arguments) -> Result<json> {
    auto text = read_text_file(chosen->opened, arguments.at("path").get_ref<const std::string&>());
    if (!text) return text.failure();
    return json(std::move(text).value());
  });

  add_declared_command(bridge, "open_url", [host](const json& arguments) -> Result<json> {
    return to_json(open_url(arguments.at("url").get_ref<const std::string&>(), host->open_uri));
  });
}

}  // namespace dovrel
