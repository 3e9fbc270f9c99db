/*
 * Answers questions about the bridge contract from one parsed copy of the JSON text compiled into
 * the host. Each lookup starts at contract(), walks down by key and returns values of its own, so
 * callers hold no references into the JSON. Keys read with at() must exist, or the JSON library
 * throws; a command name that is not declared is instead an empty optional. Registration builds on
 * that: add_declared_command turns the empty optional into an exception and otherwise hands the
 * parameters to the bridge.
 */
#include "command_contract.h"

#include <stdexcept>
#include <utility>

#include "bridge_contract_json.h"

namespace dovrel {
namespace {

// The contract keeps its members in the order written: arguments are checked
// in that order, so the first missing one is the one named.
using ordered = nlohmann::ordered_json;

const ordered& contract() {
  // Parsed on the first call and kept until the program ends, so references into it stay valid
  // between calls.
  static const ordered parsed = ordered::parse(kBridgeContractJson);
  return parsed;
}

// The contract's name of each argument type.
constexpr std::pair<std::string_view, ArgumentType> kTypeNames[] = {
    {"text", ArgumentType::text},
    {"text_or_null", ArgumentType::text_or_null},
    {"text_map", ArgumentType::text_map},
    {"text_list", ArgumentType::text_list},
    {"version_map", ArgumentType::version_map},
    {"choice_map", ArgumentType::choice_map},
};

ArgumentType argument_type(const std::string& name) {
  for (const auto& [key, type] : kTypeNames) {
    if (key == name) return type;
  }
  throw std::logic_error("The bridge contract names the unknown type \"" + name + "\".");
}

// Reads kTypeNames backwards, so a new ArgumentType needs its row there for both directions to
// work.
std::string type_key(ArgumentType type) {
  for (const auto& [key, known] : kTypeNames) {
    if (known == type) return std::string(key);
  }
  return "";
}

}  // namespace

std::vector<std::string> declared_commands() {
  std::vector<std::string> names;
  for (const auto& [name, command] : contract().at("commands").items()) names.push_back(name);
  return names;
}

std::optional<std::vector<Parameter>> declared_parameters(std::string_view command) {
  const ordered& commands = contract().at("commands");
  const auto declared = commands.find(std::string(command));
  // An unknown command gives no value, while a known one with empty "arguments" gives an empty
  // list.
  if (declared == commands.end()) return std::nullopt;
  std::vector<Parameter> parameters;
  for (const auto& [name, rule] : declared->at("arguments").items()) {
    // Arguments are required unless marked: without "optional" the Parameter's last field is true,
    // with "optional": true it is false.
    const bool optional = rule.value("optional", false);
    parameters.push_back(
        Parameter{name, argument_type(rule.at("type").get<std::string>()), !optional});
  }
  return parameters;
}

std::string declared_type_text(ArgumentType type) {
  return contract().at("types").at(type_key(type)).get<std::string>();
}

std::vector<std::string> declared_shell_operations() {
  std::vector<std::string> names;
  for (const auto& [name, about] : contract().at("shell").at("operations").items()) {
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> declared_page_events() {
  std::vector<std::string> names;
  for (const auto& [name, about] : contract().at("shell").at("events").items()) {
    names.push_back(name);
  }
  return names;
}

std::string declared_shell_failure(std::string_view key, std::string_view operation) {
  std::string text = contract().at("shell").at("failures").at(std::string(key)).get<std::string>();
  constexpr std::string_view kOperation = "{operation}";
  // Only the first placeholder is replaced: "No {operation}" with "listenClose" becomes "No
  // listenClose". A text without one is returned as it is.
  if (const auto at = text.find(kOperation); at != std::string::npos) {
    text.replace(at, kOperation.size(), operation);
  }
  return text;
}

void add_declared_command(Bridge& bridge, std::string_view name, CommandFunction run) {
  auto parameters = declared_parameters(name);
  if (!parameters) {
    throw std::logic_error("The command \"" + std::string(name) +
                           "\" is not in the bridge contract.");
  }
  bridge.add_command(std::string(name), std::move(*parameters), std::move(run));
}

}  // namespace dovrel
