// The Windows pieces of the platform seam that its tests reach directly: the
// border between the page's UTF-8 and the system's UTF-16, quoting one
// argument for a command line, and starting a program without a command
// interpreter.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace dovrel::platform::windows {

namespace fs = std::filesystem;

// UTF-8 text as UTF-16; ill-formed bytes become U+FFFD.
std::wstring wide_from_utf8(std::string_view text);

// UTF-16 text as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8_from_wide(std::wstring_view text);

// UTF-16 text as UTF-8, or nothing when it holds a lone surrogate (a name
// that is not valid Unicode).
std::optional<std::string> strict_utf8_from_wide(std::wstring_view text);

// The argument as it must stand in a command line so that the C runtime's
// reading of the line (CommandLineToArgvW) gives back exactly the argument.
std::wstring quoted_argument(std::wstring_view argument);

// Starts the program with exactly one argument and does not wait for it. The
// program is named by its full path; no command interpreter and no search of
// the current folder is involved.
Status start_program(const fs::path& program, std::wstring_view argument);

// The file manager: explorer.exe in the Windows folder.
fs::path explorer_program();

}  // namespace dovrel::platform::windows
