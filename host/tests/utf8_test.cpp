#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace dovrel {
namespace {

using namespace std::string_literals;

struct Utf8Case {
  std::string bytes;
  bool valid;
  std::string lossy;  // the text after replacing ill-formed parts
};

void PrintTo(const Utf8Case& c, std::ostream* out) { *out << ::testing::PrintToString(c.bytes); }

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, ValidatesAndReplaces) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  EXPECT_EQ(to_utf8_lossy(c.bytes), c.lossy);
}

const std::string kReplacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Test,
    ::testing::Values(
        Utf8Case{"", true, ""}, Utf8Case{"plain", true, "plain"},
        Utf8Case{"a\0b"s, true, "a\0b"s},  // NUL is text
        Utf8Case{"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
        Utf8Case{"\xF0\x9F\x93\x93", true, "\xF0\x9F\x93\x93"},    // four bytes
        Utf8Case{"\xEF\xBB\xBFx", true, "\xEF\xBB\xBFx"},          // byte-order mark stays
        Utf8Case{"caf\xE9", false, "caf" + kReplacement},          // Latin-1
        Utf8Case{"\xC0\xAF", false, kReplacement + kReplacement},  // overlong
        Utf8Case{"\xED\xA0\x80", false, kReplacement + kReplacement + kReplacement},  // surrogate
        Utf8Case{"\xF4\x90\x80\x80", false,
                 kReplacement + kReplacement + kReplacement + kReplacement},
        Utf8Case{"\xE2\x82", false, kReplacement},  // truncated: one replacement
        Utf8Case{"\xE2\x82x", false, kReplacement + "x"},
        Utf8Case{"\x80x", false, kReplacement + "x"},
        // Long ASCII runs are checked eight bytes at a time: a fault right
        // after such a run, inside one, or in its last bytes is still found.
        Utf8Case{"sixteen bytes of\xE9", false, "sixteen bytes of" + kReplacement},
        Utf8Case{"eight by\xC3\xA9"
                 "eight bytes and more",
                 true,
                 "eight by\xC3\xA9"
                 "eight bytes and more"},
        Utf8Case{"seven b\x80"
                 "eight by",
                 false, "seven b" + kReplacement + "eight by"},
        Utf8Case{"eight byteight by\xE2\x82", false, "eight byteight by" + kReplacement}));

struct TrimCase {
  std::string text;
  std::string trimmed;
};

void PrintTo(const TrimCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.text); }

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_unicode_space(GetParam().text), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TrimTest,
    ::testing::Values(TrimCase{"", ""}, TrimCase{"   ", ""}, TrimCase{" \t\n/a b\r\n", "/a b"},
                      TrimCase{"\xC2\xA0/x\xE3\x80\x80", "/x"},    // no-break and ideographic
                      TrimCase{"\xE2\x80\x83x\xE2\x80\xA8", "x"},  // em space, line separator
                      TrimCase{"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is not
                      TrimCase{"x\xC3\xA9", "x\xC3\xA9"}));

}  // namespace
}  // namespace dovrel
