// The bridge contract's table of cases (bridge/contractCases.json), which the
// page's fake host and the Linux program also answer, through the Windows
// bridge: each call posted by the page as a web message to a fresh host with
// the real commands, and its answer read from the message posted back.
#include <gtest/gtest.h>

#include <chrono>

#include "bridge_contract_cases_json.h"
#include "commands.h"
#include "dialogs_windows.h"
#include "fake_webview.h"
#include "folder_lock.h"
#include "folder_versions.h"
#include "folder_watch_windows.h"
#include "main_loop_windows.h"
#include "platform.h"
#include "web_view_page.h"

namespace dovrel::windows {
namespace {

using namespace std::chrono_literals;

// "$ROOT" in every text replaced, and { "versionOf": text } by the text's version.
json fill_in(const json& value, const std::string& root) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    for (auto at = text.find("$ROOT"); at != std::string::npos; at = text.find("$ROOT", at)) {
      text.replace(at, 5, root);
      at += root.size();
    }
    return text;
  }
  if (value.is_object() && value.size() == 1 && value.contains("versionOf")) {
    return content_version(fill_in(value["versionOf"], root).get<std::string>());
  }
  json filled = value;
  if (value.is_object()) {
    for (auto& [key, member] : filled.items()) member = fill_in(value[key], root);
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) filled[i] = fill_in(value[i], root);
  }
  return filled;
}

// Runs the table in order against one fresh host, whose folder watch and
// lock are gone when it returns (a folder cannot be removed while watched).
void run_cases(const std::string& root) {
  Bridge bridge;
  WindowsDialogs dialogs(nullptr, system_dialog_folders());
  add_commands(bridge, system_services(dialogs));
  FolderLock lock;
  FolderWatch watch([](const std::string&, std::vector<std::string>) {});
  add_folder_watch_command(bridge, watch, lock);
  auto environment = make_com<testing::FakeEnvironment>();
  auto view = make_com<testing::FakeWebView>();
  const Asset index{"/index.html", reinterpret_cast<const unsigned char*>(""), 0, 0};
  WebViewPage page(bridge, AssetTable(&index, 1), WebViewPage::Events{});
  ASSERT_TRUE(page.attach(environment.get(), view.get()));
  run_messages_until([&] { return !view->navigations.empty(); }, 5s);

  const json cases = json::parse(kBridgeContractCasesJson)["cases"];
  ASSERT_FALSE(cases.empty());
  int id = 0;
  for (const json& row : cases) {
    SCOPED_TRACE(row["case"].get<std::string>());
    ++id;
    const json message = {{"command", row["command"]}, {"args", fill_in(row["args"], root)}};
    const std::size_t before = view->posted.size();
    view->message_from_page(json{{"id", id}, {"message", message}}.dump(),
                            L"https://app.dovrel.invalid/index.html");
    ASSERT_TRUE(run_messages_until([&] { return view->posted.size() > before; }, 10s));
    const json posted = json::parse(view->posted.back());
    ASSERT_EQ(posted["id"], id);
    const json& answer = posted["answer"];
    if (row.contains("failure")) {
      EXPECT_EQ(answer, (json{{"ok", false}, {"error", fill_in(row["failure"], root)}}));
    } else {
      EXPECT_EQ(answer, (json{{"ok", true}, {"value", fill_in(row["answer"], root)}}));
    }
  }
}

TEST(ContractCases, TheWindowsBridgeAnswersEveryCaseAsDeclared) {
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  const fs::path scratch =
      fs::path(temporary) / (L"dovrel-contract-" + std::to_wstring(GetCurrentProcessId()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  run_cases(platform::path_text(scratch));
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
}

}  // namespace
}  // namespace dovrel::windows
