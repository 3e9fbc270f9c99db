// Fuzzes the settings reader: any text either reads as a settings record or
// fails with a description that names a line and a column; it never throws or
// crashes. What it accepts is checked against the JSON library's own reading
// of the whole document: exactly the objects whose one `dataDir` member is
// text or null (or absent) are settings, with that value, and every choice
// the record holds is the document's own member of that name (choices with
// unknown or damaged values are left out, never made up). A record read back
// from its written form is the same record.
// Input: the bytes of a settings file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "settings.h"
#include "utf8.h"

namespace {

using json = nlohmann::json;

[[noreturn]] void fault(const char* what, std::string_view text, const std::string& detail = {}) {
  std::fprintf(stderr, "settings reader: %s\n  text: %.*s\n  %s\n", what,
               static_cast<int>(text.size()), text.data(), detail.c_str());
  std::abort();
}

// Whether every choice the record holds is the document's member of that name.
bool choices_from(const json& document, const dovrel::Preferences& choices) {
  const auto holds = [&document](const char* name, const auto& value) {
    if (!value) return true;
    const auto member = document.find(name);
    if (member == document.end()) return false;
    using Value = std::decay_t<decltype(*value)>;
    if constexpr (std::is_same_v<Value, bool>)
      return member->is_boolean() && *member == *value;
    else if constexpr (std::is_same_v<Value, int>)
      return member->is_number_integer() && member->template get<long long>() == *value;
    else
      return member->is_string() && member->template get<std::string>() == *value;
  };
  return holds("theme", choices.theme) && holds("textSize", choices.text_size) &&
         holds("spellCheck", choices.spell_check) &&
         holds("spellLanguage", choices.spell_language) &&
         holds("dayStartHour", choices.day_start_hour) && holds("onThisDay", choices.on_this_day);
}

// The document as the JSON library reads it whole, or discarded.
json whole_document(std::string_view text) { return json::parse(text, nullptr, false); }

// The settings the document stands for, read as a whole by the JSON library:
// nothing when it is no settings file. Its choices are left to the reader
// (see `choices_from`).
std::optional<dovrel::Settings> expected_settings(std::string_view text) {
  int data_dirs = 0;
  const json::parser_callback_t count_data_dirs = [&](int depth, json::parse_event_t event,
                                                      json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 && parsed == "dataDir") ++data_dirs;
    return true;
  };
  const json document = json::parse(text, count_data_dirs, false);
  if (document.is_discarded() || !document.is_object() || data_dirs > 1) return std::nullopt;
  dovrel::Settings settings;
  const auto data_dir = document.find("dataDir");
  if (data_dir == document.end() || data_dir->is_null()) return settings;
  if (!data_dir->is_string()) return std::nullopt;
  settings.data_dir = data_dir->get<std::string>();
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto settings = dovrel::parse_settings(text);
  const auto expected = expected_settings(text);
  if (settings.ok() != expected.has_value()) {
    fault(settings.ok() ? "accepted a text that is no settings file" : "refused a settings file",
          text, settings.ok() ? "" : settings.error());
  }
  if (!settings) {
    const std::string& error = settings.error();
    if (error.find("line ") == std::string::npos || error.find("column ") == std::string::npos) {
      fault("a failure without line and column", text, error);
    }
    return 0;
  }
  if (settings.value().data_dir != expected->data_dir) fault("read another folder", text);
  if (!choices_from(whole_document(text), settings.value().preferences)) {
    fault("made up a choice the document does not hold", text);
  }

  // The written form reads back as the same record.
  const std::string written = dovrel::format_settings(settings.value());
  const auto again = dovrel::parse_settings(written);
  if (!again || again.value() != settings.value())
    fault("the written form reads differently", text, written);
  if (!dovrel::is_valid_utf8(written)) fault("the written form is not UTF-8", text, written);
  return 0;
}
