// The host commands, wired to the services and registered on the
// bridge with their arguments.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge.h"
#include "dialog_service.h"
#include "settings.h"
#include "tree_prefetch.h"

namespace dovrel {

namespace fs = std::filesystem;

// What the commands ask of the system; tests put fakes in its place.
struct HostServices {
  std::function<std::optional<fs::path>()> config_folder;
  std::function<std::optional<fs::path>()> documents_folder;
  UriOpener open_uri;
  FolderShower show_folder;
  Dialogs* dialogs = nullptr;
  // The journal folder read ahead at start, when there is one.
  std::shared_ptr<TreePrefetch> tree_prefetch;
  // Hands the reader's choices to the window (its theme, the spell checker)
  // each time they are read or saved; absent where the window takes none.
  std::function<void(const Preferences&)> apply_preferences;
  // The spell checker's dictionaries to choose among; absent for none.
  std::function<std::vector<std::string>()> dictionaries;
  // Where the history of days and notebooks is kept; none: no history.
  std::function<std::optional<fs::path>()> data_folder;
};

// The services of the running system, with the given dialogs.
HostServices system_services(Dialogs& dialogs);

// Registers the commands of the bridge contract (bridge/contract.json) with
// the argument rules it declares, all but `watch_folder`, which the folder
// watch registers (folder_watch.h).
void add_commands(Bridge& bridge, HostServices services);

}  // namespace dovrel
