// Putting a new program file in place of the running one: the bytes go to a
// temporary file beside the target, which is then renamed over it, so the
// target is at every moment either the whole old or the whole new program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "outcome.h"

namespace dovrel::update {

// The file the running process was started from, read before anything
// replaces it (after a replacement the process's link names a deleted file).
std::filesystem::path runningExecutablePath();

// Replaces target atomically by an executable file holding bytes, keeping
// the target's permission bits. Fails with a text naming the file when the
// target or its folder cannot be written; the target is then unchanged.
Status replaceExecutable(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace dovrel::update
