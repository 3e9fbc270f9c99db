/*
 * Opens real system dialogs on the test's own thread, which waits in each call while a
 * DialogCloser on a second thread finds the dialog, reads it and closes it; the tests then check
 * what an unanswered dialog returns.
 */
#include "dialogs_windows.h"

#include <gtest/gtest.h>

#include "dialog_closer.h"

namespace dovrel::windows {
namespace {

using testing::DialogCloser;

WindowsDialogs no_folders() {
  return WindowsDialogs(nullptr, DialogFolders{[] { return std::optional<fs::path>(); },
                                               [] { return std::optional<fs::path>(); }});
}

// Each dialog opens over the window's thread and, closed unanswered, answers
// nothing (a cancelled choice), never a failure.
TEST(WindowsDialogs, OpenAndAnswerNothingWhenClosed) {
  struct Case {
    const char* name;
    std::function<DialogAnswer(WindowsDialogs&)> open;
    std::wstring title;
  };
  const Case cases[] = {
      {"folder", [](WindowsDialogs& d) { return d.pick_folder(); }, L"Choose the journal folder"},
      {"save", [](WindowsDialogs& d) { return d.pick_save_file("dovrel-export.md"); },
       L"Export the journal"},
      {"open", [](WindowsDialogs& d) { return d.pick_open_file(); }, L"Import a journal export"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowsDialogs dialogs = no_folders();
    DialogAnswer answer = std::optional<fs::path>();
    {
      // Started before the dialog opens, since open() returns only once the dialog is closed; it
      // looks for windows of this thread alone.
      DialogCloser closer(GetCurrentThreadId());
      answer = c.open(dialogs);
      // The closer's thread stores the title before it sets this atomic flag, so found() is read
      // first.
      EXPECT_TRUE(closer.found());
      EXPECT_EQ(closer.title(), c.title);
    }
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_FALSE(answer.value().has_value());
  }
}

TEST(WindowsDialogs, AQuestionClosedUnansweredIsNoAndCancelIsItsDefault) {
  WindowsDialogs dialogs = no_folders();
  // Starts as true so that the false expected below can only come from confirm().
  QuestionAnswer answer = true;
  int default_button = 0;
  {
    DialogCloser closer(GetCurrentThreadId());
    answer = dialogs.confirm("Replace the journal?", "Replace");
    EXPECT_TRUE(closer.found());
    EXPECT_EQ(closer.title(), L"Dovrel");
    // Copied out because the closer ends with this block.
    default_button = closer.default_button();
  }
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_FALSE(answer.value());
  // A dialog that names no default button leaves 0 here, which fails too, as IDCANCEL is 2.
  EXPECT_EQ(default_button, IDCANCEL);
}

}  // namespace
}  // namespace dovrel::windows
