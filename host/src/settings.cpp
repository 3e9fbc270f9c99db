/*
 * Turns the settings file's JSON into Settings and back, and works out the folders around it.
 * Loading goes over the text twice: SettingsReader first insists on a single object with a proper
 * `dataDir` and fails the load otherwise, then read_preferences picks out the remaining choices
 * and treats a bad value as not chosen. Saving runs the other way, through preferences_json and
 * format_settings. readable_preferences skips the strict pass, so choices can still be had from a
 * file that load_settings refuses.
 */
#include "settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "journal_files.h"
#include "platform.h"
#include "utf8.h"

namespace dovrel {
namespace {

using json = nlohmann::json;

constexpr std::string_view kDataDir = "dataDir";

// The reader's exception number for a number out of every type's range.
constexpr int kNumberOverflow = 406;

// A byte iterator that tells how far the reader has read, so that faults the
// reader does not know about (a second `dataDir`, a wrong type) can be
// reported with a line and column like its own.
class TrackedIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // Both ends of the range get the same `start` and `read`. The counter must outlive every copy of
  // the iterator, since all copies write to it.
  TrackedIterator(const char* at, const char* start, std::size_t* read)
      : at_(at), start_(start), read_(read) {}
  reference operator*() const { return *at_; }
  TrackedIterator& operator++() {
    ++at_;
    *read_ = static_cast<std::size_t>(at_ - start_);
    return *this;
  }
  TrackedIterator operator++(int) {
    TrackedIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char* start_;
  std::size_t* read_;
};

// Checks the settings' shape while the reader goes through the text.
class SettingsReader : public nlohmann::json_sax<json> {
 public:
  // `read` is held by reference because it moves on while the parser runs; the text and the
  // counter must both outlive this object.
  SettingsReader(std::string_view text, const std::size_t& read) : text_(text), read_(read) {}

  // Null names no type, so it is accepted for `dataDir` and leaves the folder unset.
  bool null() override { return value(nullptr); }
  bool boolean(bool) override { return value(nullptr, "a boolean"); }
  bool number_integer(number_integer_t) override { return value(nullptr, "a number", true); }
  bool number_unsigned(number_unsigned_t) override { return value(nullptr, "a number", true); }
  bool number_float(number_float_t, const string_t&) override {
    return value(nullptr, "a number", true);
  }
  bool binary(binary_t&) override { return value(nullptr, "binary data"); }
  bool string(string_t& text) override { return value(&text); }

  bool start_object(std::size_t) override { return open("an object"); }
  bool start_array(std::size_t) override { return open("an array"); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    // Depth 1 means a member of the outermost object; a `dataDir` nested deeper, as in {"a":
    // {"dataDir": 5}}, is ignored.
    if (depth_ == 1 && name == kDataDir) {
      if (seen_data_dir_) return fault("duplicate member \"dataDir\"");
      seen_data_dir_ = true;
      expecting_data_dir_ = true;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    // The reader's own text, without its "[json.exception...] " tag.
    const std::string_view what = error.what();
    const std::size_t tag_end = what.find("] ");
    const std::string_view text =
        tag_end == std::string_view::npos ? what : what.substr(tag_end + 2);
    // A number too large for any type is the one fault the reader reports
    // without a position.
    if (error.id == kNumberOverflow) return fault(std::string(text), true);
    // These texts already carry their own line and column, so they do not go through fault().
    error_ = std::string(text);
    return false;
  }

  const std::string& error() const { return error_; }
  const Settings& settings() const { return settings_; }

 private:
  // A scalar value; `type` names it when it is not text or null.
  bool value(string_t* text, std::string_view type = {}, bool number = false) {
    // At depth 0 the whole document is this scalar, which is refused even when it is text or null.
    if (depth_ == 0) return fault("expected a JSON object", number);
    if (!expecting_data_dir_) return true;
    // The flag covers just the one value after the key; left set, it would make the next member's
    // value count as the folder.
    expecting_data_dir_ = false;
    if (!type.empty()) {
      return fault("\"dataDir\" must be text or null, not " + std::string(type), number);
    }
    if (text != nullptr) settings_.data_dir = *text;
    return true;
  }

  // An object or array opens. As the root only an object will do, and as the value of `dataDir`
  // neither will.
  bool open(std::string_view type) {
    if (depth_ == 0 && type != "an object") return fault("expected a JSON object");
    if (expecting_data_dir_) {
      return fault("\"dataDir\" must be text or null, not " + std::string(type));
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  // Records a fault at the reader's current position. A number is only known
  // to end once the character after it was read, so that one is given back.
  bool fault(const std::string& description, bool after_number = false) {
    std::size_t end = read_;
    if (after_number && end > 0 && end <= text_.size() &&
        std::string_view("0123456789+-.eE").find(text_[end - 1]) == std::string_view::npos) {
      --end;
    }
    // Lines count from 1 and columns are bytes since the last line break, so a letter of two UTF-8
    // bytes moves the column by two.
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < end && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    error_ = "parse error at line " + std::to_string(line) + ", column " +
             std::to_string(end - line_start) + ": " + description;
    return false;
  }

  std::string_view text_;
  const std::size_t& read_;
  // Objects and arrays open at the moment; 0 is outside the root.
  int depth_ = 0;
  bool seen_data_dir_ = false;
  // Set between the outer `dataDir` key and its value.
  bool expecting_data_dir_ = false;
  Settings settings_;
  std::string error_;
};

}  // namespace

// One to 32 ASCII letters, digits, underscores or hyphens: "en_US" passes, while a name with a dot
// or slash does not.
bool is_dictionary_name(const std::string& name) {
  if (name.empty() || name.size() > 32) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

namespace {

// A fraction is refused even when it is whole, such as 100.0. An unsigned number beyond the signed
// range turns negative in the conversion and so falls below the lowest bounds used here, 0 and 80.
std::optional<int> whole_number_in(const json& value, int lowest, int highest) {
  if (!value.is_number_integer()) return std::nullopt;
  const auto number = value.get<std::int64_t>();
  if (number < lowest || number > highest) return std::nullopt;
  return static_cast<int>(number);
}

std::optional<bool> boolean_of(const json& value) {
  if (!value.is_boolean()) return std::nullopt;
  return value.get<bool>();
}

}  // namespace

Preferences read_preferences(const json& members) {
  Preferences preferences;
  // A text that could not be parsed arrives as a discarded value, which is no object, and gives no
  // choices.
  if (!members.is_object()) return preferences;
  if (auto theme = members.find("theme"); theme != members.end() && theme->is_string()) {
    const auto& name = theme->get_ref<const std::string&>();
    if (name == "system" || name == "light" || name == "dark") preferences.theme = name;
  }
  if (auto size = members.find("textSize"); size != members.end()) {
    preferences.text_size = whole_number_in(*size, 80, 200);
  }
  if (auto spell = members.find("spellCheck"); spell != members.end()) {
    preferences.spell_check = boolean_of(*spell);
  }
  if (auto language = members.find("spellLanguage");
      language != members.end() && language->is_string() &&
      is_dictionary_name(language->get_ref<const std::string&>())) {
    preferences.spell_language = language->get<std::string>();
  }
  if (auto hour = members.find("dayStartHour"); hour != members.end()) {
    preferences.day_start_hour = whole_number_in(*hour, 0, 6);
  }
  if (auto on_this_day = members.find("onThisDay"); on_this_day != members.end()) {
    preferences.on_this_day = boolean_of(*on_this_day);
  }
  return preferences;
}

json preferences_json(const Preferences& preferences) {
  json members = json::object();
  // Each test asks whether a choice was made, not what it is: a `spellCheck` of false is still
  // written, and an unset one is left out.
  if (preferences.theme) members["theme"] = *preferences.theme;
  if (preferences.text_size) members["textSize"] = *preferences.text_size;
  if (preferences.spell_check) members["spellCheck"] = *preferences.spell_check;
  if (preferences.spell_language) members["spellLanguage"] = *preferences.spell_language;
  if (preferences.day_start_hour) members["dayStartHour"] = *preferences.day_start_hour;
  if (preferences.on_this_day) members["onThisDay"] = *preferences.on_this_day;
  return members;
}

// Creates the application's folder on the way, but not the file itself.
Result<fs::path> settings_path(const std::optional<fs::path>& config_folder) {
  if (!config_folder) return fail(std::string(kUnknownPath));
  const fs::path folder = *config_folder / kApplicationIdentifier;
  if (auto created = platform::create_folders(folder); !created) return created.failure();
  return folder / "settings.json";
}

Result<Settings> parse_settings(std::string_view text) {
  std::size_t read = 0;
  SettingsReader reader(text, read);
  const char* start = text.data();
  // Every copy of these iterators reports to `read`, which the reader consults when it records a
  // fault.
  const bool ok = json::sax_parse(TrackedIterator(start, start, &read),
                                  TrackedIterator(start + text.size(), start, &read), &reader);
  if (!ok) return fail(reader.error().empty() ? "parse error" : reader.error());
  Settings settings = reader.settings();
  // The text is known to be one JSON object now; the choices are read from it
  // as a whole, each kept only when its value is one the program knows.
  settings.preferences = read_preferences(json::parse(text, nullptr, false));
  return settings;
}

std::string format_settings(const Settings& settings) {
  const auto member = [](std::string_view name, const json& value) {
    // Bytes that are not valid UTF-8 are replaced, where the default handler would throw; other
    // non-ASCII letters stay unescaped.
    return "  \"" + std::string(name) +
           "\": " + value.dump(-1, ' ', false, json::error_handler_t::replace);
  };
  std::string text =
      "{\n" + member(kDataDir, settings.data_dir ? json(*settings.data_dir) : json(nullptr));
  // In a fixed order, so that the same choices always give the same file.
  const json members = preferences_json(settings.preferences);
  // A new preference needs its name here as well as in preferences_json, or it is never written.
  // With no folder and a text size of 120, the members are "dataDir": null, then "textSize": 120.
  for (const char* name :
       {"theme", "textSize", "spellCheck", "spellLanguage", "dayStartHour", "onThisDay"}) {
    if (auto value = members.find(name); value != members.end()) {
      text += ",\n" + member(name, *value);
    }
  }
  return text + "\n}";
}

Result<Settings> load_settings(const fs::path& file) {
  // No file yet is the normal first start and gives the defaults; a file that is there but
  // unreadable or faulty is a failure.
  if (platform::file_kind(file) == platform::FileKind::missing) return Settings{};
  auto bytes = platform::read_file(file);
  if (!bytes) return bytes.failure();
  if (!is_valid_utf8(bytes.value())) return fail(std::string(kNotUtf8));
  return parse_settings(bytes.value());
}

// Never fails: {"dataDir": 5, "theme": "dark"} makes load_settings fail but still yields the dark
// theme here.
Preferences readable_preferences(const fs::path& file) {
  if (platform::file_kind(file) == platform::FileKind::missing) return {};
  auto bytes = platform::read_file(file);
  if (!bytes || !is_valid_utf8(bytes.value())) return {};
  return read_preferences(json::parse(bytes.value(), nullptr, false));
}

Status save_settings(const fs::path& file, const Settings& settings) {
  return safe_write(file, format_settings(settings));
}

// Only names the folder, as UTF-8 text; nothing is created.
Result<std::string> default_data_dir(const std::optional<fs::path>& documents_folder) {
  if (!documents_folder) return fail(std::string(kUnknownPath));
  return platform::path_text(*documents_folder / kProductName);
}

Status open_data_dir(std::string_view path, const FolderShower& show_folder) {
  const std::string_view folder = trim_unicode_space(path);
  // Checked after trimming, so a path of nothing but spaces is refused too.
  if (folder.empty()) return fail(std::string(kInvalidFolder));
  std::error_code error;
  // A relative path is resolved against the current folder, so that creating and showing use the
  // same full path.
  const fs::path absolute = fs::absolute(platform::path_from_text(folder), error);
  if (error) return fail(platform::os_error_text(error.value()));
  if (auto created = platform::create_folders(absolute); !created) return created;
  return show_folder(absolute);
}

}  // namespace dovrel
