/*
 * Builds the page's script as one function expression, transport first: it defines the `post` the
 * body calls, and its early `return` leaves the page without a bridge. Placeholders are then
 * replaced by JSON texts, which serve as quoted, escaped JavaScript literals.
 */
#include "bridge_script.h"

#include <nlohmann/json.hpp>

#include "command_contract.h"

namespace dovrel {
namespace {

void fill(std::string& script, std::string_view name, const std::string& text) {
  for (auto at = script.find(name); at != std::string::npos; at = script.find(name, at)) {
    script.replace(at, name.size(), text);
    // Continues behind the inserted text, so a text containing the placeholder's own name cannot
    // cause an endless loop.
    at += text.size();
  }
}

}  // namespace

std::string bridge_script(std::string_view transport, std::string_view origin) {
  std::string script = "(() => {\n  'use strict';";
  script += transport;
  script += kBridgeScriptBody;
  script += "})();\n";
  fill(script, "NO_ANSWER", nlohmann::json(declared_shell_failure("no_answer")).dump());
  fill(script, "ORIGIN", nlohmann::json(std::string(origin)).dump());
  return script;
}

}  // namespace dovrel
