// Dovrel's native host: shows the journal page in a window and answers its
// commands.

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "assets.h"
#include "commands.h"
#include "folder_lock.h"
#include "folder_watch.h"
#include "main_loop.h"
#include "platform.h"
#include "settings.h"
#include "shell.h"
#include "update_operations.h"
#include "update_settings.h"

namespace {

// The options the program reads itself; GTK's own (such as --display) come
// in a group of their own.
struct CommandLine {
  gboolean version = FALSE;
  gboolean automation = FALSE;
  gchar* startup_probe = nullptr;  // "app" or "blank" when given
  gchar* test_dialogs = nullptr;

  CommandLine() = default;
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;
  ~CommandLine() {
    g_free(startup_probe);
    g_free(test_dialogs);
  }
};

// --startup-probe takes an optional value: none means the journal page.
gboolean read_startup_probe(const gchar*, const gchar* value, gpointer data, GError** error) {
  auto* line = static_cast<CommandLine*>(data);
  const std::string_view page = value != nullptr ? value : "app";
  if (page != "app" && page != "blank") {
    g_set_error(error, G_OPTION_ERROR, G_OPTION_ERROR_BAD_VALUE,
                "--startup-probe takes no value or \"blank\"");
    return FALSE;
  }
  g_free(line->startup_probe);
  line->startup_probe = g_strdup(page.data());
  return TRUE;
}

// Reads the command line into line, leaving GTK's options for gtk_init.
// False with the reason when an option is unknown or malformed.
bool parse_command_line(int& argc, char**& argv, CommandLine& line, std::string& why) {
  const GOptionEntry entries[] = {
      {"version", 0, 0, G_OPTION_ARG_NONE, &line.version, "Show the version and exit", nullptr},
      {"automation", 0, 0, G_OPTION_ARG_NONE, &line.automation,
       "Allow WebKitWebDriver to control the window (tests)", nullptr},
      {"startup-probe", 0, G_OPTION_FLAG_OPTIONAL_ARG, G_OPTION_ARG_CALLBACK,
       reinterpret_cast<gpointer>(read_startup_probe),
       "Print the milestones of the start; with blank, show a blank document instead of the "
       "journal (benchmarks)",
       "[blank]"},
#ifdef DOVREL_TEST_OPTIONS
      {"test-dialogs", 0, 0, G_OPTION_ARG_FILENAME, &line.test_dialogs,
       "Answer file dialogs from FILE instead of asking (test builds)", "FILE"},
#endif
      {}};
  g_autoptr(GOptionContext) context = g_option_context_new(nullptr);
  g_option_context_set_summary(context, "A local journal with no account.");
  g_autoptr(GOptionGroup) main_group =
      g_option_group_new("dovrel", "Dovrel", "Dovrel's options", &line, nullptr);
  g_option_group_add_entries(main_group, entries);
  g_option_context_set_main_group(context, g_steal_pointer(&main_group));
  // GTK's options are read here too and applied once gtk_init opens the display.
  g_option_context_add_group(context, gtk_get_option_group(FALSE));
  g_autoptr(GError) error = nullptr;
  if (!g_option_context_parse(context, &argc, &argv, &error)) {
    why = error->message;
    return false;
  }
  return true;
}

int fail_to_run(std::string_view description) {
  std::cerr << "error while running Dovrel: " << description << '\n';
  return 1;
}

constexpr const char* kApplicationId = "app.dovrel.journal";

// The journal folder a start opens: the remembered one, else the default.
std::optional<std::filesystem::path> starting_folder() {
  auto file = dovrel::settings_path(dovrel::platform::config_folder());
  if (file) {
    auto settings = dovrel::load_settings(file.value());
    if (settings && settings.value().data_dir && !settings.value().data_dir->empty()) {
      return std::filesystem::path(*settings.value().data_dir);
    }
  }
  auto folder = dovrel::default_data_dir(dovrel::platform::documents_folder());
  if (!folder) return std::nullopt;
  return std::filesystem::path(folder.value());
}

// Says why this start ends: on the error stream and in a dialog.
int refuse_second_writer(std::string_view why) {
  std::cerr << "Dovrel: " << why << '\n';
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_CLOSE, "%s", std::string(why).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Dovrel");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return 1;
}

void present_window(GApplication*, gpointer window) {
  static_cast<dovrel::Shell*>(window)->present();
}

}  // namespace

int main(int argc, char** argv) {
  // For the start-up probe: when the process began, on the probe's clock.
  const gint64 process_started = g_get_monotonic_time();
  // The restart after an update starts the program with these again.
  const std::vector<std::string> command_line(argv, argv + argc);
  g_set_prgname("dovrel");
  g_set_application_name("Dovrel");
  // --help and --version answer without a display.
  CommandLine line;
  if (std::string why; !parse_command_line(argc, argv, line, why)) {
    return fail_to_run(why + " (see --help)");
  }
  if (argc > 1) return fail_to_run("unknown argument " + std::string(argv[1]) + " (see --help)");
  if (line.version) {
    std::cout << "Dovrel " << DOVREL_VERSION << '\n';
    return 0;
  }
  dovrel::ShellOptions options;
  options.automation = line.automation;
  if (line.startup_probe != nullptr) {
    const auto page = std::string_view(line.startup_probe) == "blank" ? dovrel::ProbedPage::blank
                                                                      : dovrel::ProbedPage::app;
    options.startup_probe = std::make_shared<dovrel::StartupProbe>(page, process_started);
  }
  if (line.test_dialogs != nullptr)
    options.dialog_script = std::filesystem::path(line.test_dialogs);
  if (!gtk_init_check(&argc, &argv)) return fail_to_run("cannot open the display");

  // One window per session: a second start brings the running window forward. Tests and
  // benchmarks start several copies on purpose and leave this out; the folder lock still holds.
  g_autoptr(GApplication) application = nullptr;
  if (!options.automation && !options.startup_probe) {
    application = g_application_new(kApplicationId, G_APPLICATION_DEFAULT_FLAGS);
    // Without a session bus registration fails or stays local, and the folder lock decides.
    if (g_application_register(application, nullptr, nullptr) &&
        g_application_get_is_remote(application)) {
      g_application_activate(application);
      std::cout << "Dovrel is already running: its window was brought forward.\n";
      return 0;
    }
  }
  // One writer per journal folder, also where the session cannot tell (no session bus,
  // another user or display).
  dovrel::FolderLock folder_lock;
  std::shared_ptr<dovrel::TreePrefetch> tree_prefetch;
  if (auto folder = starting_folder()) {
    if (auto held = folder_lock.hold(*folder); !held) return refuse_second_writer(held.error());
    // The page asks for this folder first: it is read while the window and page start.
    tree_prefetch = std::make_shared<dovrel::TreePrefetch>(
        *folder, std::chrono::system_clock::now() - dovrel::TreePrefetch::kSettled);
  }

  auto shell = dovrel::Shell::start(options, dovrel::builtin_assets());
  if (!shell) return fail_to_run(shell.error());
  dovrel::Shell& window = *shell.value();
  dovrel::update::UpdateOperations updates(dovrel::update::build_update_settings(DOVREL_VERSION),
                                           command_line);
  updates.attach(
      window.bridge(),
      [&window](std::string_view name, const dovrel::json& detail) {
        window.emit_page_event(name, detail);
      },
      [&window] { window.destroy_window(); });
  if (tree_prefetch) {
    // A read done before the page's document is made goes into it.
    dovrel::TreePrefetch* prefetch = tree_prefetch.get();
    prefetch->when_read([&window, prefetch] {
      dovrel::run_on_main_loop([&window, prefetch] {
        if (!window.takes_first_load_script()) return;
        if (auto script = prefetch->early_page_script()) window.add_first_load_script(*script);
      });
    });
  }
  dovrel::HostServices services = dovrel::system_services(window.dialogs());
  services.apply_preferences = [&window](const dovrel::Preferences& preferences) {
    window.look().apply(preferences);
  };
  services.tree_prefetch = tree_prefetch;
  dovrel::add_commands(window.bridge(), std::move(services));
  dovrel::FolderWatch folder_watch(
      [&window](const std::string& root, std::vector<std::string> paths) {
        window.emit_page_event("folder-changed", dovrel::json{{"root", root}, {"paths", paths}});
      });
  dovrel::add_folder_watch_command(window.bridge(), folder_watch, folder_lock);
  if (application) {
    g_signal_connect(application, "activate", G_CALLBACK(present_window), &window);
  }
  window.run();
  // The lock goes with the window: a program started anew after an update takes it.
  folder_lock.release();
  // The window is gone: an update the page installed starts now.
  if (auto relaunched = updates.relaunch_if_requested(); !relaunched)
    return fail_to_run(relaunched.error());
  return 0;
}
