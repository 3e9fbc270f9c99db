// The bridge contract as the host reads it: the commands the page may run,
// each with its arguments in the order they are checked. The contract is
// bridge/contract.json, compiled in; the page reads the same file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge.h"

namespace dovrel {

// The names of the declared commands, in the contract's order.
std::vector<std::string> declared_commands();

// The parameters the contract declares for a command, or nothing when the
// contract has no command of that name.
std::optional<std::vector<Parameter>> declared_parameters(std::string_view command);

// The text the contract gives an argument type in the bridge's failures,
// e.g. "an array of texts".
std::string declared_type_text(ArgumentType type);

// The shell operations the page's bridge script may ask for, and the page
// events hosts dispatch, in the contract's order.
std::vector<std::string> declared_shell_operations();
std::vector<std::string> declared_page_events();

// A failure text of the bridge's transport, by its key in the contract (e.g.
// "not_own_page"), with "{operation}" filled in where the text has it.
std::string declared_shell_failure(std::string_view key, std::string_view operation = {});

// Registers a command with the parameters the contract declares for it. A
// name the contract lacks is a fault of the program, not of a call, so it
// throws std::logic_error and the program does not start.
void add_declared_command(Bridge& bridge, std::string_view name, CommandFunction run);

}  // namespace dovrel
