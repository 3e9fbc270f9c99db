// The host against the bridge contract (bridge/contract.json): it registers
// exactly the declared commands, and refuses each call that breaks a declared
// argument rule with the contract's own failure text, before the command runs.
#include "command_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bridge_contract_json.h"
#include "commands.h"

#ifndef _WIN32
#include "folder_lock.h"
#include "folder_watch.h"
#endif

namespace dovrel {
namespace {

// The contract's failure text with each {field} filled in.
std::string failure_text(const std::string& key, const std::map<std::string, std::string>& fields) {
  std::string text = json::parse(kBridgeContractJson).at("failures").at(key).get<std::string>();
  for (const auto& [field, value] : fields) {
    const std::string placeholder = "{" + field + "}";
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder)) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

// A value every argument type accepts or refuses: refused calls never run.
json accepted_value(ArgumentType type) {
  switch (type) {
    case ArgumentType::text:
      return "";
    case ArgumentType::text_or_null:
      return nullptr;
    case ArgumentType::text_map:
    case ArgumentType::version_map:
    case ArgumentType::choice_map:
      return json::object();
    case ArgumentType::text_list:
      return json::array();
  }
  return nullptr;
}

// The program's registry: the commands and, where the system has it, the
// folder watch's command. The refused calls below never reach a service.
class CommandContract : public ::testing::Test {
 protected:
  CommandContract() {
    add_commands(bridge_, HostServices{});
#ifndef _WIN32
    add_folder_watch_command(bridge_, watch_, lock_);
#endif
  }

  Bridge bridge_;
#ifndef _WIN32
  FolderWatch watch_{[](const std::string&, std::vector<std::string>) {}};
  FolderLock lock_;
#endif
};

TEST_F(CommandContract, TheHostRegistersExactlyTheDeclaredCommands) {
  std::vector<std::string> declared = declared_commands();
#ifdef _WIN32
  // The folder watch is GIO's; the Windows build has no watch yet.
  std::erase(declared, "watch_folder");
#endif
  std::sort(declared.begin(), declared.end());
  EXPECT_EQ(bridge_.command_names(), declared);
}

TEST_F(CommandContract, EveryArgumentRuleIsCheckedWithTheContractsText) {
  for (const std::string& command : bridge_.command_names()) {
    SCOPED_TRACE(command);
    EXPECT_EQ(bridge_.run_command(command, json::array()).error(),
              failure_text("arguments_not_object", {{"command", command}}));
    const auto parameters = declared_parameters(command);
    ASSERT_TRUE(parameters.has_value());
    // The arguments before the one under test are all given and accepted.
    json before = json::object();
    for (const Parameter& parameter : *parameters) {
      SCOPED_TRACE(parameter.name);
      if (parameter.required) {
        EXPECT_EQ(
            bridge_.run_command(command, before).error(),
            failure_text("missing_argument", {{"command", command}, {"argument", parameter.name}}));
      }
      json wrong = before;
      wrong[parameter.name] = 5;
      EXPECT_EQ(bridge_.run_command(command, wrong).error(),
                failure_text("wrong_type", {{"command", command},
                                            {"argument", parameter.name},
                                            {"type", declared_type_text(parameter.type)}}));
      before[parameter.name] = accepted_value(parameter.type);
    }
  }
}

TEST_F(CommandContract, AnUndeclaredCommandIsRefusedAtRegistrationAndAtCall) {
  EXPECT_THROW(add_declared_command(bridge_, "frobnicate",
                                    [](const json&) -> Result<json> { return json(nullptr); }),
               std::logic_error);
  EXPECT_EQ(bridge_.run_command("frobnicate", json::object()).error(),
            failure_text("unknown_command", {{"command", "frobnicate"}}));
}

}  // namespace
}  // namespace dovrel
