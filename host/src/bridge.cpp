/*
 * Takes messages from the page, checks them against the registered commands and shell operations,
 * and hands each answer to its reply. Commands pass through one queue, which the outermost `post`
 * call empties, while shell operations bypass it. Failures, exceptions thrown by a command
 * included, become error results that travel the same way as values. The queue and its running
 * flag have no lock, so calls to `post` must not overlap on different threads.
 */
#include "bridge.h"

#include "command_contract.h"

namespace dovrel {
namespace {

// Checks only one level deep, which is enough as members must be plain values. Empty objects and
// arrays pass, since no member contradicts the type.
bool has_type(const json& value, ArgumentType type) {
  switch (type) {
    case ArgumentType::text:
      return value.is_string();
    case ArgumentType::text_or_null:
      return value.is_string() || value.is_null();
    case ArgumentType::text_map:
      if (!value.is_object()) return false;
      for (const auto& member : value) {
        if (!member.is_string()) return false;
      }
      return true;
    case ArgumentType::text_list:
      if (!value.is_array()) return false;
      for (const auto& item : value) {
        if (!item.is_string()) return false;
      }
      return true;
    case ArgumentType::version_map:
      if (!value.is_object()) return false;
      for (const auto& member : value) {
        if (!member.is_string() && !member.is_null()) return false;
      }
      return true;
    case ArgumentType::choice_map:
      if (!value.is_object()) return false;
      for (const auto& member : value) {
        // Primitive means anything but an object or an array, so { "a": 1, "b": null } passes and
        // { "a": [] } does not.
        if (!member.is_primitive()) return false;
      }
      return true;
  }
  return false;
}

std::string_view type_name(ArgumentType type) {
  switch (type) {
    case ArgumentType::text:
      return "text";
    case ArgumentType::text_or_null:
      return "text or null";
    case ArgumentType::text_map:
      return "an object of texts";
    case ArgumentType::text_list:
      return "an array of texts";
    case ArgumentType::version_map:
      return "an object of texts or nulls";
    case ArgumentType::choice_map:
      return "an object of texts, numbers, booleans or nulls";
  }
  return "";
}

std::string in_quotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace

void Bridge::add_command(std::string name, std::vector<Parameter> parameters, CommandFunction run) {
  // Registering a name again replaces the earlier command.
  commands_[std::move(name)] = Command{std::move(parameters), std::move(run)};
}

std::vector<std::string> Bridge::command_names() const {
  std::vector<std::string> names;
  for (const auto& command : commands_) names.push_back(command.first);
  return names;
}

void Bridge::add_shell_operation(std::string name, ShellOperation operation) {
  shell_operations_[std::move(name)] = std::move(operation);
}

Result<json> Bridge::run_command(std::string_view name, const json& arguments) const {
  const auto command = commands_.find(name);
  if (command == commands_.end()) return fail("Unknown command " + in_quotes(name) + ".");
  const json empty = json::object();
  // Null arguments count as an empty object, so a command without required parameters can be
  // called without any. Both branches are lvalues, so nothing is copied and `empty` has to outlive
  // the call below.
  const json& given = arguments.is_null() ? empty : arguments;
  if (!given.is_object()) {
    return fail("The arguments of " + in_quotes(name) + " must be an object.");
  }
  // Only declared parameters are looked up; undeclared members reach the command unchecked.
  for (const Parameter& parameter : command->second.parameters) {
    const auto value = given.find(parameter.name);
    if (value == given.end()) {
      // Leaving an argument out differs from passing null: a null is present and has to pass the
      // type check, which `text` refuses.
      if (!parameter.required) continue;
      return fail("The command " + in_quotes(name) + " needs the argument " +
                  in_quotes(parameter.name) + ".");
    }
    if (!has_type(*value, parameter.type)) {
      return fail("The argument " + in_quotes(parameter.name) + " of " + in_quotes(name) +
                  " must be " + std::string(type_name(parameter.type)) + ".");
    }
  }
  // A command reports failures as values; anything thrown is a fault of the
  // host, still answered as text so the page's call settles.
  try {
    return command->second.run(given);
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

void Bridge::post(const json& message, Reply reply) {
  const json empty = json::object();
  const auto arguments = message.is_object() ? message.find("args") : message.end();
  const json& given = message.is_object() && arguments != message.end() ? *arguments : empty;
  // "shell" is looked at first, so a message holding both names is a shell operation. If "shell"
  // is not a text, the message can still count as a command.
  if (message.is_object() && message.contains("shell") && message["shell"].is_string()) {
    const std::string& name = message["shell"].get_ref<const std::string&>();
    const auto operation = shell_operations_.find(name);
    if (operation == shell_operations_.end()) {
      reply(fail(declared_shell_failure("unknown_shell_operation", name)));
      return;
    }
    // `given` refers to the message or to the local empty object, so an operation that answers
    // later must copy what it needs before returning.
    operation->second(given, std::move(reply));
    return;
  }
  if (!message.is_object() || !message.contains("command") || !message["command"].is_string()) {
    reply(fail(declared_shell_failure("unreadable_message")));
    return;
  }
  // The call owns copies of its name and arguments, because it may run after this `post` has
  // returned and the message is gone.
  waiting_.push_back(Call{message["command"].get<std::string>(), given, std::move(reply)});
  // If A waits in a dialog while B arrives, the `post` for B returns here with B unanswered; the
  // loop answers A first and then runs B. A message posted from inside a reply is queued the same
  // way.
  if (running_) return;  // the running call's loop below takes it up
  running_ = true;
  while (!waiting_.empty()) {
    // The call leaves the queue before it runs, so messages posted meanwhile change `waiting_`
    // without touching the one in progress.
    Call call = std::move(waiting_.front());
    waiting_.pop_front();
    call.reply(run_command(call.name, call.arguments));
  }
  running_ = false;
}

json reply_envelope(Result<json> result) {
  json envelope = json::object();
  // The state is read before the value is moved out. A command that returns null still yields a
  // "value" member.
  envelope["ok"] = result.ok();
  if (result) {
    envelope["value"] = std::move(result).value();
  } else {
    envelope["error"] = result.error();
  }
  return envelope;
}

}  // namespace dovrel
