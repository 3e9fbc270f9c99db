// The host commands, wired to the services and registered on the
// bridge with their arguments.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "bridge.h"
#include "dialog_service.h"
#include "settings.h"

namespace dovrel {

namespace fs = std::filesystem;

// What the commands ask of the system; tests put fakes in its place.
struct HostServices {
  std::function<std::optional<fs::path>()> config_folder;
  std::function<std::optional<fs::path>()> documents_folder;
  UriOpener open_uri;
  Dialogs* dialogs = nullptr;
};

// The services of the running system, with the given dialogs.
HostServices system_services(Dialogs& dialogs);

// Registers the commands: load_settings, save_settings, default_data_dir,
// open_data_dir, read_tree, write_files, remove_files, pick_folder,
// pick_save_file, pick_open_file, write_text_file, read_text_file and
// open_url; and the two of recovery copies, keep_recovery_copy and
// take_recovered_copies.
void add_commands(Bridge& bridge, HostServices services);

}  // namespace dovrel
