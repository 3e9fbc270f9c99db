// What the program tells the user outside its page: a message box over no
// window (or over the given one). When the environment variable
// DOVREL_MESSAGE_LOG names a file, the text is added to that file as a line
// instead, so that an unattended run (the tests under Wine) ends on its own.
#pragma once

#include <windows.h>

#include <string_view>

namespace dovrel::windows {

void show_program_message(std::string_view text, HWND owner = nullptr);

// Notes what the program did where no one needs to be asked (a second start
// that handed over to the first): on the message log only, if there is one.
void note_program_event(std::string_view text);

}  // namespace dovrel::windows
