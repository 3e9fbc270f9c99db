/*
 * Starts a program with CreateProcessW from one quoted command line and gives its process id.
 */
#include <windows.h>

#include <string>

#include "platform.h"
#include "platform_windows.h"
#include "relaunch.h"

namespace dovrel::update {

Result<pid_t> start_program(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments) {
  using platform::windows::quoted_argument;
  using platform::windows::wide_from_utf8;
  // The program's path replaces arguments[0], which is why the loop starts at 1.
  std::wstring command_line = quoted_argument(program.native());
  for (std::size_t i = 1; i < arguments.size(); ++i)
    command_line += L" " + quoted_argument(wide_from_utf8(arguments[i]));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets a mutable buffer.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return fail("Could not start " + platform::path_text(program) + ": " +
                platform::os_error_text(static_cast<int>(GetLastError())));
  }
  // Closing these handles does not end the new process.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<pid_t>(process.dwProcessId);
}

}  // namespace dovrel::update
