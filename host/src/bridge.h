// The command bridge between the page and the host: the registry of named
// commands with their arguments, the argument checks, the order in which
// calls run, and the shell operations that sit beside the commands.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace dovrel {

using json = nlohmann::json;

// The JSON types a command argument may have.
enum class ArgumentType { text, text_or_null, text_map, text_list, version_map, choice_map };

struct Parameter {
  std::string name;
  ArgumentType type;
  // An optional argument may be left out; when given, it is checked.
  bool required = true;
};

// A command: it receives arguments that already passed the checks.
using CommandFunction = std::function<Result<json>(const json& arguments)>;

// Settles one call from the page, exactly once.
using Reply = std::function<void(Result<json>)>;

// A shell operation (destroying the window, later the update service): it
// answers through `reply`, now or later.
using ShellOperation = std::function<void(const json& arguments, Reply reply)>;

class Bridge {
 public:
  void add_command(std::string name, std::vector<Parameter> parameters, CommandFunction run);
  void add_shell_operation(std::string name, ShellOperation operation);

  // The names of the registered commands, in name order.
  std::vector<std::string> command_names() const;

  // Runs a command by name after checking its arguments. An unknown command,
  // arguments that are not an object, a missing argument or one of the wrong
  // type fail with a plain text, and the command does not run.
  Result<json> run_command(std::string_view name, const json& arguments) const;

  // Takes one message from the page: { "command", "args" } or
  // { "shell", "args" }. Commands run one at a time in arrival order: a
  // message that arrives while a command runs (a dialog waits for the user)
  // waits until that one has answered. Shell operations run at once.
  void post(const json& message, Reply reply);

 private:
  struct Command {
    std::vector<Parameter> parameters;
    CommandFunction run;
  };
  struct Call {
    std::string name;
    json arguments;
    Reply reply;
  };

  std::map<std::string, Command, std::less<>> commands_;
  std::map<std::string, ShellOperation, std::less<>> shell_operations_;
  std::deque<Call> waiting_;
  bool running_ = false;
};

// The answer the page's bridge script expects: { "ok": true, "value" } or
// { "ok": false, "error" }. The value moves into it.
json reply_envelope(Result<json> result);

}  // namespace dovrel
