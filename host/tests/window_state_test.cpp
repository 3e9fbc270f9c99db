/*
 * Checks how the window's size, position and maximized flag are read from JSON, written back and
 * kept in a file next to the settings. Damaged input gives no state at all rather than an error or
 * a partly filled one, both for text and for files. The file tests work in a temporary folder and
 * also check that saving the window leaves the settings file as it was.
 */
#include "window_state.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace dovrel {
namespace {

using testing::file_bytes;
using testing::put_file;
using testing::TempFolder;

struct StateCase {
  std::string text;
  // The state expected from the text, or nullopt where the text must be turned down as a whole.
  std::optional<WindowState> state;
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.text); }

class WindowStateText : public ::testing::TestWithParam<StateCase> {};

TEST_P(WindowStateText, GivesTheStateOrNothing) {
  EXPECT_EQ(parse_window_state(GetParam().text), GetParam().state);
}

// A state with all its parts set, shared by the reading, format and file tests.
const WindowState kPlaced{900, 640, WindowPosition{40, 30}, false};

// Position and maximized flag may be missing and then become nullopt and false; unknown members
// such as "theme" are skipped. Sizes below the minimum are raised, not refused: 300 by 200 becomes
// 720 by 520.
INSTANTIATE_TEST_SUITE_P(
    Readable, WindowStateText,
    ::testing::Values(
        StateCase{R"({"width": 900, "height": 640, "x": 40, "y": 30, "maximized": false})",
                  kPlaced},
        StateCase{R"({"width": 900, "height": 640})", WindowState{900, 640, std::nullopt, false}},
        StateCase{R"({"width": 1200, "height": 800, "maximized": true, "theme": "dark"})",
                  WindowState{1200, 800, std::nullopt, true}},
        // A window left of or above the first monitor has a negative position.
        StateCase{R"({"width": 900, "height": 640, "x": -1500, "y": -20})",
                  WindowState{900, 640, WindowPosition{-1500, -20}, false}},
        // Smaller than the window may be: raised to its smallest size.
        StateCase{R"({"width": 300, "height": 200})", WindowState{720, 520, std::nullopt, false}}));

// One bad member spoils the whole state. An "x" without "y" does not fall back to a window without
// position, and "maximized" as text does not fall back to false. Sizes must be whole numbers above
// zero, so 900.5, 0 and -900 fail where 300 would merely be raised, and 99999999999 does not fit
// in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Damaged, WindowStateText,
    ::testing::Values(
        StateCase{"", std::nullopt}, StateCase{"{\"width\": 900, \"height\"", std::nullopt},
        StateCase{"[900, 640]", std::nullopt}, StateCase{"null", std::nullopt},
        StateCase{R"({"height": 640})", std::nullopt},
        StateCase{R"({"width": "900", "height": 640})", std::nullopt},
        StateCase{R"({"width": 900.5, "height": 640})", std::nullopt},
        StateCase{R"({"width": 0, "height": 640})", std::nullopt},
        StateCase{R"({"width": -900, "height": 640})", std::nullopt},
        StateCase{R"({"width": 900, "height": 99999999999})", std::nullopt},
        StateCase{R"({"width": 900, "height": 640, "x": 40})", std::nullopt},
        StateCase{R"({"width": 900, "height": 640, "x": 40, "y": "30"})", std::nullopt},
        StateCase{R"({"width": 900, "height": 640, "maximized": "yes"})", std::nullopt},
        StateCase{"\xff\xfe{}", std::nullopt}));

TEST(WindowStateFormat, ReadsBackAsWritten) {
  // The sizes are at or above the minimum of 720 by 520; a smaller one would be raised on reading
  // and so not compare equal.
  for (const WindowState& state : {kPlaced, WindowState{1100, 760, std::nullopt, true},
                                   WindowState{720, 520, WindowPosition{-8, 0}, false}}) {
    EXPECT_EQ(parse_window_state(format_window_state(state)), state);
  }
  // Members come in alphabetical order, and without a position "x" and "y" are left out rather
  // than written as null.
  EXPECT_EQ(format_window_state(WindowState{1100, 760, std::nullopt, true}),
            "{\n  \"height\": 760,\n  \"maximized\": true,\n  \"width\": 1100\n}");
}

TEST(WindowStateFile, LiesBesideTheSettings) {
  EXPECT_EQ(window_state_path(fs::path("/home/a/.config")),
            fs::path("/home/a/.config/app.dovrel.journal/window.json"));
  // Without a config folder there is no path, and so nowhere to keep the state.
  EXPECT_EQ(window_state_path(std::nullopt), std::nullopt);
}

TEST(WindowStateFile, IsWrittenWithItsFolderAndReadBack) {
  TempFolder temp;
  const fs::path file = temp / "config/app.dovrel.journal/window.json";
  // Neither "config" nor the folder below it exists yet, so saving has to create both.
  ASSERT_TRUE(save_window_state(file, kPlaced));
  EXPECT_EQ(file_bytes(file), format_window_state(kPlaced));
  EXPECT_EQ(load_window_state(file), kPlaced);
}

TEST(WindowStateFile, MissingDamagedOrUnreadableGivesNothing) {
  TempFolder temp;
  EXPECT_EQ(load_window_state(temp / "missing/window.json"), std::nullopt);
  // Cut off in the middle of a number, as an interrupted write could leave it.
  put_file(temp / "damaged.json", "{\"width\": 9");
  EXPECT_EQ(load_window_state(temp / "damaged.json"), std::nullopt);
  // A folder at the file's path exists but cannot be read as a file, which must give nothing just
  // as a missing file does.
  fs::create_directories(temp / "folder.json");
  EXPECT_EQ(load_window_state(temp / "folder.json"), std::nullopt);
}

TEST(WindowStateFile, LeavesTheSettingsFileAlone) {
  TempFolder temp;
  const fs::path settings = temp / "app.dovrel.journal/settings.json";
  put_file(settings, "{\n  \"dataDir\": \"/home/a/Dovrel\"\n}");
  // The path is dereferenced without a check because a config folder is given, which is the case
  // where it has a value.
  ASSERT_TRUE(save_window_state(*window_state_path(temp.path()), kPlaced));
  EXPECT_EQ(file_bytes(settings), "{\n  \"dataDir\": \"/home/a/Dovrel\"\n}");
}

}  // namespace
}  // namespace dovrel
