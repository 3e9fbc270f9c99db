// Putting a new program file in place of the running one: the bytes go to a
// temporary file beside the target, which is then renamed over it, so the
// target is at every moment either the whole old or the whole new program.
// On Windows, where a running program cannot be renamed over, the running
// one is first renamed aside ("<name>.replaced") and the new one renamed
// into its place (self_replace_windows.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "outcome.h"

namespace dovrel::update {

// The file the running process was started from, read before anything
// replaces it (after a replacement the process's link names a deleted file).
std::filesystem::path running_executable_path();

// Replaces target atomically by an executable file holding bytes, keeping
// the target's permission bits. Fails with a text naming the file when the
// target or its folder cannot be written; the target is then unchanged.
Status replace_executable(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Appends bytes to the new file; false when they could not be written (the
// writer then fails, and the failure to write is what is answered).
using AppendBytes = std::function<bool(std::span<const std::uint8_t>)>;

// Produces the new file's contents, piece by piece, through `append`.
using ContentsWriter = std::function<Status(const AppendBytes& append)>;

// The same, with the contents given by `write`; the new file is only put in
// place when `write` succeeds, and its own failure is answered as it is.
Status replace_executable_with(const std::filesystem::path& target, const ContentsWriter& write);

// Removes what an earlier update left beside program: on Windows the
// program file set aside and any unfinished temporary copy; elsewhere
// nothing is ever left. Called at start, when no process runs from them.
void remove_replaced_programs(const std::filesystem::path& program);

}  // namespace dovrel::update
