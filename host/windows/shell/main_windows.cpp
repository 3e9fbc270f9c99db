// Dovrel's Windows program: shows the journal page in a WebView2 window and
// answers its commands with the same services as on Linux.

// windows.h comes first: the others need its types.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets.h"
#include "close_request.h"
#include "com.h"
#include "commands.h"
#include "dialogs_windows.h"
#include "environment_options.h"
#include "folder_lock.h"
#include "folder_watch_windows.h"
#include "main_loop.h"
#include "main_loop_windows.h"
#include "main_window.h"
#include "platform.h"
#include "platform_windows.h"
#include "program_message.h"
#include "relaunch.h"
#include "self_replace.h"
#include "settings.h"
#include "single_instance.h"
#include "update_operations.h"
#include "update_settings.h"
#include "web_view_page.h"
#include "webview_loader.h"
#include "window_look_windows.h"

namespace {

using namespace dovrel;
using namespace dovrel::windows;

// What the program says when the runtime is there but its browser does not start.
constexpr std::string_view kWebViewFailed =
    "Dovrel cannot show its window: the Microsoft Edge WebView2 Runtime did not start ";

// The program says this and ends with 1 when it cannot run.
int refuse_to_start(std::string_view why) {
  show_program_message(why);
  return 1;
}

std::string failure_code(HRESULT result) {
  char code[16];
  wsprintfA(code, "(0x%08lX).", static_cast<unsigned long>(result));
  return code;
}

// The journal folder a start opens: the remembered one, else the default.
std::optional<std::filesystem::path> starting_folder() {
  auto file = settings_path(platform::config_folder());
  if (file) {
    auto settings = load_settings(file.value());
    if (settings && settings.value().data_dir && !settings.value().data_dir->empty()) {
      return platform::path_from_text(*settings.value().data_dir);
    }
  }
  auto folder = default_data_dir(platform::documents_folder());
  if (!folder) return std::nullopt;
  return platform::path_from_text(folder.value());
}

// The program's command line as UTF-8 arguments, for the restart after an update.
std::vector<std::string> command_line_arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* given = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i)
      arguments.push_back(platform::windows::utf8_from_wide(given[i]));
    LocalFree(given);
  }
  return arguments;
}

// How long the restart after an update waits for the web view's browser
// processes to end once the window has gone.
constexpr unsigned kBrowserExitWaitMilliseconds = 5000;

// Where the web view keeps its data (local storage, caches): LocalAppData.
std::filesystem::path web_view_data_folder() {
  auto data = platform::data_folder();
  if (!data) return {};
  return *data / std::string(kApplicationIdentifier);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // DLLs the program loads by name come from System32 only, never from the
  // current folder or the search path.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  // One window per session: a second start brings the running window forward.
  SingleInstance instance(platform::windows::wide_from_utf8(kApplicationIdentifier));
  if (!instance.first()) {
    SingleInstance::bring_first_forward();
    note_program_event(kAlreadyRunning);
    return 0;
  }

  auto loader = WebViewLoader::beside_program();
  if (!loader) return refuse_to_start(loader.error());
  if (auto version = loader.value().runtime_version(); !version) {
    return refuse_to_start(version.error());
  }

  // One writer per journal folder, also across sessions and users.
  FolderLock folder_lock;
  if (auto folder = starting_folder()) {
    if (auto held = folder_lock.hold(*folder); !held) return refuse_to_start(held.error());
  }

  // The program file an update renamed aside at the last start goes now.
  update::remove_replaced_programs(update::running_executable_path());

  attach_main_loop();
  Bridge bridge;
  update::UpdateOperations updates(update::build_update_settings(DOVREL_VERSION),
                                   command_line_arguments());
  // The program ends once the window is gone and the web view's browser has
  // ended (it holds the web view's data folder, which a restarted program's
  // web view could not open); a restart the page asked for starts then.
  update::RelaunchOrder ending([&updates] {
    if (auto relaunched = updates.relaunch_if_requested(); !relaunched) {
      show_program_message(relaunched.error());
    }
    PostQuitMessage(0);
  });
  bool browser_started = false;
  std::unique_ptr<CloseRequest> close;
  std::unique_ptr<WindowLook> look;
  auto made = MainWindow::create(
      window_state_path(platform::config_folder()),
      MainWindow::Events{[&close] { close->request(); },
                         [&] {
                           close->stop();
                           ending.window_destroyed();
                           if (!browser_started) {
                             ending.browser_process_exited();
                           } else {
                             run_after(kBrowserExitWaitMilliseconds,
                                       [&ending] { ending.browser_process_exited(); });
                           }
                         },
                         [&look] {
                           if (look) look->system_changed();
                         }});
  if (!made) return refuse_to_start(made.error());
  MainWindow& window = *made.value();
  WebViewPage page(
      bridge, builtin_assets(),
      WebViewPage::Events{[&close] { close->page_left(); }, [&window] { window.destroy(); }});
  close = std::make_unique<CloseRequest>(CloseRequest::Window{
      [&window] { window.destroy(); },
      // WebView2 has no way to put a key behind those on their way to the page.
      [] { return false; },
      [&page](std::string_view name, const json& detail) { page.emit_page_event(name, detail); },
      true});
  close->add_operations(bridge);
  // WebView2 checks a field only where its spellcheck attribute asks, at no cost elsewhere.
  bridge.add_shell_operation("spellChecking",
                             [](const json&, Reply reply) { reply(json(nullptr)); });
  updates.attach(
      bridge,
      [&page](std::string_view name, const json& detail) { page.emit_page_event(name, detail); },
      [&window] { window.destroy(); });

  look = std::make_unique<WindowLook>(window.handle());
  look->apply(Preferences{});
  WindowsDialogs dialogs(window.handle(), system_dialog_folders());
  HostServices services = system_services(dialogs);
  services.apply_preferences = [&look](const Preferences& preferences) {
    look->apply(preferences);
  };
  add_commands(bridge, std::move(services));
  FolderWatch folder_watch([&page](const std::string& root, std::vector<std::string> paths) {
    page.emit_page_event("folder-changed", json{{"root", root}, {"paths", paths}});
  });
  add_folder_watch_command(bridge, folder_watch, folder_lock);
  window.show();

  // The browser environment, then the controller in the window, then the page.
  auto started = [&window](HRESULT result) {
    show_program_message(std::string(kWebViewFailed) + failure_code(result), window.handle());
    window.destroy();
  };
  ComPtr<ICoreWebView2Environment> environment;
  auto options = make_com<EnvironmentOptions>();
  HRESULT result = loader.value().create_environment(
      web_view_data_folder(), options.get(),
      callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          [&](HRESULT made_environment, ICoreWebView2Environment* created) -> HRESULT {
            if (FAILED(made_environment) || created == nullptr) {
              started(made_environment);
              return S_OK;
            }
            environment = ComPtr<ICoreWebView2Environment>(created);
            browser_started = true;
            if (auto exits = environment.as<ICoreWebView2Environment5>()) {
              EventRegistrationToken token;
              exits->add_BrowserProcessExited(
                  callback<ICoreWebView2BrowserProcessExitedEventHandler>(
                      [&ending](ICoreWebView2Environment*,
                                ICoreWebView2BrowserProcessExitedEventArgs*) {
                        ending.browser_process_exited();
                        return S_OK;
                      })
                      .get(),
                  &token);
            }
            const HRESULT asked = created->CreateCoreWebView2Controller(
                window.handle(),
                callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                    [&](HRESULT made_controller, ICoreWebView2Controller* controller) -> HRESULT {
                      if (FAILED(made_controller) || controller == nullptr ||
                          window.handle() == nullptr) {
                        if (window.handle() != nullptr) started(made_controller);
                        return S_OK;
                      }
                      ComPtr<ICoreWebView2> view;
                      controller->get_CoreWebView2(view.put());
                      window.set_controller(ComPtr<ICoreWebView2Controller>(controller));
                      if (auto attached = page.attach(environment.get(), view.get()); !attached) {
                        show_program_message(attached.error(), window.handle());
                        window.destroy();
                      }
                      return S_OK;
                    })
                    .get());
            if (FAILED(asked)) started(asked);
            return S_OK;
          })
          .get());
  if (FAILED(result)) started(result);

  const int code = run_message_loop();
  // The lock goes with the window: a program started anew after an update takes it.
  folder_lock.release();
  CoUninitialize();
  return code;
}
