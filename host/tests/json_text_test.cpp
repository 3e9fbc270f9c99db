#include "json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace dovrel {
namespace {

using json = nlohmann::json;
using namespace std::string_literals;

struct JsonCase {
  JsonCase(json v) : value(std::move(v)) {}  // NOLINT: a table of plain values
  json value;
};

void PrintTo(const JsonCase& c, std::ostream* out) {
  *out << c.value.dump(-1, ' ', true, json::error_handler_t::replace);
}

// The bridge's text must read back as the same value, and it is the very
// text the library writes, so nothing the page parses changes with it.
class JsonTextTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonTextTest, IsTheLibrarysCompactText) {
  const json& value = GetParam().value;
  EXPECT_EQ(json_text(value), value.dump(-1, ' ', false, json::error_handler_t::replace));
}

INSTANTIATE_TEST_SUITE_P(
    Values, JsonTextTest,
    ::testing::Values<JsonCase>(
        json(nullptr), json(true), json(false), json(0), json(-12), json(18446744073709551615ULL),
        json(0.1), json(1e300), json(""), json::object(), json::array(),
        json("plain text with spaces"),
        // Every character that needs an escape, at the start, middle and end.
        json("\"quoted\" back\\slash \b\f\n\r\t end\n"), json("\x01\x1F\x7F"s),
        json("nul \0 inside"s),
        // Non-ASCII stays as it is.
        json("caf\xC3\xA9 \xE6\x97\xA5\xE8\xA8\x98 \xF0\x9F\x93\x93 \xE2\x80\xA8"),
        // Ill-formed UTF-8 becomes U+FFFD, in values and in member names.
        json("caf\xE9 and \xC0\xAF"), json{{"caf\xE9", "x"}},
        json{{"files", {{"journals/2024-05-01.md", "day\r\n\"one\"\n"}, {"dovrel.json", "{}"}}},
             {"missing", false}},
        json{{"ok", true},
             {"value", json::array({1, "two", nullptr, json::array(), json::object()})}}));

TEST(JsonText, AppendsToWhatIsThere) {
  std::string out = "prefix:";
  append_json_text(out, json{{"a", "b"}});
  EXPECT_EQ(out, "prefix:{\"a\":\"b\"}");
}

}  // namespace
}  // namespace dovrel
