/*
 * Exercises the bridge from both of its entrances: `run_command`, which returns a result directly,
 * and `post`, which takes a message and answers through a callback. The tests register small
 * commands whose effects are easy to count or log, then compare whole JSON values, exact error
 * texts and the order of events. No event loop runs here, so each expected answer must have
 * arrived by the time the outermost call returns.
 */
#include "bridge.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace dovrel {
namespace {

// Collects the answers a bridge gives, in the order it gives them.
struct Answers {
  // The reply callback captures `this`, so the collector must outlive the bridge's use of it and
  // stay where it is.
  std::vector<json> envelopes;
  Reply reply() {
    return [this](Result<json> result) { envelopes.push_back(reply_envelope(result)); };
  }
};

// The expected envelopes are spelled out by hand rather than built with `reply_envelope`, so a
// change in the envelope's form makes the tests fail.
json failure(const std::string& text) { return json{{"ok", false}, {"error", text}}; }
json success(const json& value) { return json{{"ok", true}, {"value", value}}; }

TEST(Bridge, ChecksArgumentsBeforeTheCommandRuns) {
  Bridge bridge;
  // Counts entries into the handler, which shows that a refusal came before the command and not
  // from it.
  int runs = 0;
  bridge.add_command("probe",
                     {{"name", ArgumentType::text},
                      {"maybe", ArgumentType::text_or_null},
                      {"files", ArgumentType::text_map},
                      {"paths", ArgumentType::text_list}},
                     [&](const json& arguments) -> Result<json> {
                       ++runs;
                       return arguments;
                     });
  // In these braces a pair of pairs becomes an object and a lone text an array: `files` is {"a":
  // "b"}, `paths` is ["x"]. The undeclared `extra` must be let through to the command.
  const json good = {
      {"name", "n"}, {"maybe", nullptr}, {"files", {{"a", "b"}}}, {"paths", {"x"}}, {"extra", 1}};
  struct Case {
    json arguments;
    std::string error;
  };
  const auto without = [&](const char* name) {
    json arguments = good;
    arguments.erase(name);
    return arguments;
  };
  const auto with = [&](const char* name, json value) {
    json arguments = good;
    arguments[name] = std::move(value);
    return arguments;
  };
  // Null arguments count as an object with nothing in it, so the first declared argument, `name`,
  // is the one reported; an array or a text is refused outright. `maybe` may be null but may not
  // be left out. One wrong element is enough to refuse a whole map or list.
  const std::vector<Case> refused = {
      {json::array(), "The arguments of \"probe\" must be an object."},
      {"text", "The arguments of \"probe\" must be an object."},
      {nullptr, "The command \"probe\" needs the argument \"name\"."},
      {without("name"), "The command \"probe\" needs the argument \"name\"."},
      {without("maybe"), "The command \"probe\" needs the argument \"maybe\"."},
      {without("paths"), "The command \"probe\" needs the argument \"paths\"."},
      {with("name", nullptr), "The argument \"name\" of \"probe\" must be text."},
      {with("name", 5), "The argument \"name\" of \"probe\" must be text."},
      {with("maybe", false), "The argument \"maybe\" of \"probe\" must be text or null."},
      {with("files", {{"a", 1}}),
       "The argument \"files\" of \"probe\" must be an object of texts."},
      {with("files", json::array()),
       "The argument \"files\" of \"probe\" must be an object of texts."},
      {with("paths", {"a", nullptr}),
       "The argument \"paths\" of \"probe\" must be an array of texts."},
      {with("paths", "a"), "The argument \"paths\" of \"probe\" must be an array of texts."},
  };
  for (const Case& c : refused) {
    auto result = bridge.run_command("probe", c.arguments);
    // Stops the test before `error()` is asked of a result that succeeded.
    ASSERT_FALSE(result) << c.arguments;
    EXPECT_EQ(result.error(), c.error) << c.arguments;
  }
  EXPECT_EQ(runs, 0);
  // The echo equals the whole input, `extra` included, so arguments reach the handler unaltered.
  EXPECT_EQ(bridge.run_command("probe", good).value(), good);
  EXPECT_EQ(bridge.run_command("nope", good).error(), "Unknown command \"nope\".");
  // Only the good call got through; the unknown command ran nothing.
  EXPECT_EQ(runs, 1);
}

TEST(Bridge, AnswersMessagesInEnvelopes) {
  Bridge bridge;
  bridge.add_command("echo", {{"text", ArgumentType::text}},
                     [](const json& arguments) -> Result<json> { return arguments["text"]; });
  bridge.add_command("nothing", {}, [](const json&) -> Result<json> { return json(nullptr); });
  bridge.add_command("refuse", {}, [](const json&) -> Result<json> { return fail("no"); });
  // An exception must not escape `post`: its text becomes the error of an ordinary failure
  // envelope.
  bridge.add_command("throw", {},
                     [](const json&) -> Result<json> { throw std::runtime_error("host fault"); });
  // Unlike a command, a shell operation returns nothing and answers through the `Reply` it is
  // handed.
  bridge.add_shell_operation("ping", [](const json& arguments, Reply reply) {
    reply(json{{"pong", arguments}});
  });
  Answers answers;
  // Leaving out `args` works for a command that declares none. A message is unreadable when it is
  // not an object, names neither a command nor a shell operation, or gives a command name that is
  // not text.
  const std::vector<std::pair<json, json>> cases = {
      {{{"command", "echo"}, {"args", {{"text", "hi"}}}}, success("hi")},
      {{{"command", "nothing"}}, success(nullptr)},
      {{{"command", "nothing"}, {"args", json::object()}}, success(nullptr)},
      {{{"command", "refuse"}, {"args", json::object()}}, failure("no")},
      {{{"command", "throw"}}, failure("host fault")},
      {{{"command", "echo"}, {"args", json::object()}},
       failure("The command \"echo\" needs the argument \"text\".")},
      {{{"command", "other"}}, failure("Unknown command \"other\".")},
      {{{"command", 5}}, failure("The host could not read the message.")},
      {"read_tree", failure("The host could not read the message.")},
      {json::object(), failure("The host could not read the message.")},
      {{{"shell", "ping"}, {"args", {{"a", 1}}}}, success({{"pong", {{"a", 1}}}})},
      {{{"shell", "other"}}, failure("Unknown shell operation \"other\".")},
  };
  for (const auto& [message, expected] : cases) {
    const std::size_t before = answers.envelopes.size();
    bridge.post(message, answers.reply());
    // Exactly one more envelope catches both a missing and a doubled answer, and guards the
    // `back()` that follows.
    ASSERT_EQ(answers.envelopes.size(), before + 1) << message;
    EXPECT_EQ(answers.envelopes.back(), expected) << message;
  }
}

TEST(Bridge, RunsOneCommandAtATimeInArrivalOrder) {
  Bridge bridge;
  std::vector<std::string> events;
  // "dialog" stands for a command that runs a nested event loop while it
  // waits for the user, during which further messages arrive.
  bridge.add_command("dialog", {}, [&](const json&) -> Result<json> {
    events.push_back("dialog starts");
    // Posted while "dialog" is still running, so it must only be queued: this call returns without
    // running "quick", and "dialog ends" is logged next.
    bridge.post({{"command", "quick"}, {"args", {{"n", 1}}}},
                [&](Result<json> r) { events.push_back("quick 1 answered " + r.value().dump()); });
    bridge.post({{"command", "quick"}, {"args", {{"n", 2}}}},
                [&](Result<json> r) { events.push_back("quick 2 answered " + r.value().dump()); });
    events.push_back("dialog ends");
    return json("chosen");
  });
  bridge.add_command("quick", {}, [&](const json& arguments) -> Result<json> {
    events.push_back("quick " + arguments["n"].dump() + " runs");
    return arguments["n"];
  });
  // The outer call also works off the queue before it returns, so the log is complete when it is
  // compared.
  bridge.post({{"command", "dialog"}},
              [&](Result<json> r) { events.push_back("dialog answered " + r.value().dump()); });
  // The dialog's own answer comes before the first queued command starts, and "quick 1" is
  // answered before "quick 2" runs. The quotes around "chosen" come from `dump()`, which writes a
  // text as JSON.
  const std::vector<std::string> expected = {
      "dialog starts",      "dialog ends",  "dialog answered \"chosen\"", "quick 1 runs",
      "quick 1 answered 1", "quick 2 runs", "quick 2 answered 2"};
  EXPECT_EQ(events, expected);
}

}  // namespace
}  // namespace dovrel
