// Dovrel's native host: shows the journal page in a window and answers its
// commands.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "assets.h"
#include "commands.h"
#include "shell.h"
#include "update_operations.h"
#include "update_settings.h"

namespace {

constexpr const char* kUsage =
    "Usage: dovrel [OPTION...]\n"
    "A local journal with no account.\n"
    "\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "  --automation           allow WebKitWebDriver to control the window (tests)\n"
    "  --test-dialogs=FILE    answer file dialogs from FILE instead of asking (tests)\n"
    "  --startup-probe[=blank]\n"
    "                         print the milestones of the start; with blank, show a\n"
    "                         blank document instead of the journal (benchmarks)\n";

int fail_to_run(std::string_view description) {
  std::cerr << "error while running Dovrel: " << description << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // For the start-up probe: when the process began, on the probe's clock.
  const gint64 process_started = g_get_monotonic_time();
  // The restart after an update starts the program with these again.
  const std::vector<std::string> command_line(argv, argv + argc);
  // These two answer without a display.
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (option == "--version") {
      std::cout << "Dovrel " << DOVREL_VERSION << '\n';
      return 0;
    }
  }

  g_set_prgname("dovrel");
  g_set_application_name("Dovrel");
  // Takes GTK's own options (such as --display) out of the list first.
  if (!gtk_parse_args(&argc, &argv)) return fail_to_run("unreadable GTK options");
  dovrel::ShellOptions options;
  constexpr std::string_view kDialogScript = "--test-dialogs=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--automation") {
      options.automation = true;
    } else if (option == "--startup-probe" || option == "--startup-probe=blank") {
      const auto page =
          option == "--startup-probe" ? dovrel::ProbedPage::app : dovrel::ProbedPage::blank;
      options.startup_probe = std::make_shared<dovrel::StartupProbe>(page, process_started);
    } else if (option.starts_with(kDialogScript)) {
      options.dialog_script = std::filesystem::path(option.substr(kDialogScript.size()));
    } else {
      return fail_to_run("unknown option " + std::string(option) + " (see --help)");
    }
  }
  if (!gtk_init_check(&argc, &argv)) return fail_to_run("cannot open the display");

  auto shell = dovrel::Shell::start(options, dovrel::builtin_assets());
  if (!shell) return fail_to_run(shell.error());
  dovrel::Shell& window = *shell.value();
  dovrel::update::UpdateOperations updates(dovrel::update::buildUpdateSettings(DOVREL_VERSION),
                                           command_line);
  updates.attach(
      window.bridge(),
      [&window](std::string_view name, const dovrel::json& detail) { window.emit_page_event(name, detail); },
      [&window] { window.destroy_window(); });
  dovrel::add_commands(window.bridge(), dovrel::system_services(window.dialogs()));
  window.run();
  // The window is gone: an update the page installed starts now.
  if (auto relaunched = updates.relaunchIfRequested(); !relaunched) return fail_to_run(relaunched.error());
  return 0;
}
