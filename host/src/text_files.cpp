/*
 * Ties whole-file access to the dialog's last choice: the page's path is only compared with the
 * remembered text, and the file is reached through the path stored beside it.
 */
#include "text_files.h"

#include "journal_files.h"
#include "platform.h"
#include "utf8.h"

namespace dovrel {

Result<std::string> read_text_file(const std::optional<ChosenFile>& last_opened,
                                   std::string_view path) {
  if (!last_opened || last_opened->text != path) return fail(std::string(kNotChosenForReading));
  auto bytes = platform::read_file(last_opened->path);
  if (!bytes) return bytes.failure();
  // One ill-formed byte fails the whole read; nothing is replaced.
  if (!is_valid_utf8(bytes.value())) return fail(std::string(kNotUtf8));
  return std::move(bytes).value();
}

Status write_text_file(const std::optional<ChosenFile>& last_saved, std::string_view path,
                       std::string_view contents) {
  if (!last_saved || last_saved->text != path) return fail(std::string(kNotChosenForWriting));
  return safe_write(last_saved->path, contents);
}

}  // namespace dovrel
