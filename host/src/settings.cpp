/*
 * Finds, reads and writes the settings text and prepares the folder that is to be shown. Loading
 * runs a file's bytes through a UTF-8 check and then a streaming JSON reader, whose events go to a
 * small state machine: it picks out one top-level member and stops at the first fault. The
 * iterators that feed the reader and the object that receives its events share one byte counter,
 * which turns a fault into a line and column. Failures travel back as result texts, and a missing
 * file counts as empty settings.
 */
#include "settings.h"

#include <nlohmann/json.hpp>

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

  TrackedIterator(const char* at, const char* start, std::size_t* read)
      : at_(at), start_(start), read_(read) {}
  reference operator*() const { return *at_; }
  TrackedIterator& operator++() {
    // The count goes through a pointer because the reader works on its own copies of the iterator,
    // and they must all write to one counter. After three steps from the start it holds 3.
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
  SettingsReader(std::string_view text, const std::size_t& read) : text_(text), read_(read) {}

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
    // Depth 1 is the inside of the outermost object, so a member of the same name further down, as
    // in {"a":{"dataDir":1}}, is passed over. The flag set here makes the next event the member's
    // value.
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
    error_ = std::string(text);
    return false;
  }

  const std::string& error() const { return error_; }
  const Settings& settings() const { return settings_; }

 private:
  // A scalar value; `type` names it when it is not text or null.
  bool value(string_t* text, std::string_view type = {}, bool number = false) {
    if (depth_ == 0) return fault("expected a JSON object", number);
    if (!expecting_data_dir_) return true;
    expecting_data_dir_ = false;
    if (!type.empty()) {
      return fault("\"dataDir\" must be text or null, not " + std::string(type), number);
    }
    // Null leaves the folder unset, so it reads the same as an absent member.
    if (text != nullptr) settings_.data_dir = *text;
    return true;
  }

  bool open(std::string_view type) {
    if (depth_ == 0 && type != "an object") return fault("expected a JSON object");
    if (expecting_data_dir_) {
      return fault("\"dataDir\" must be text or null, not " + std::string(type));
    }
    // Arrays count as a level too: in {"a":[{"dataDir":1}]} the inner member is met at depth 3 and
    // ignored.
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
    // In {"dataDir": 12} the reader has taken 15 bytes when it reports the number, the last being
    // the brace; that one is given back and the column is 14. A text of just 12 ends with a digit,
    // so both bytes count and the column is 2.
    std::size_t end = read_;
    if (after_number && end > 0 && end <= text_.size() &&
        std::string_view("0123456789+-.eE").find(text_[end - 1]) == std::string_view::npos) {
      --end;
    }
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
  int depth_ = 0;
  bool seen_data_dir_ = false;
  bool expecting_data_dir_ = false;
  Settings settings_;
  std::string error_;
};

}  // namespace

Result<fs::path> settings_path(const std::optional<fs::path>& config_folder) {
  if (!config_folder) return fail(std::string(kUnknownPath));
  const fs::path folder = *config_folder / kApplicationIdentifier;
  if (auto created = platform::create_folders(folder); !created) return created.failure();
  return folder / "settings.json";
}

Result<Settings> parse_settings(std::string_view text) {
  // The reader object holds a reference to this counter and the iterators a pointer to it, so it
  // has to outlive both.
  std::size_t read = 0;
  SettingsReader reader(text, read);
  const char* start = text.data();
  const bool ok = json::sax_parse(TrackedIterator(start, start, &read),
                                  TrackedIterator(start + text.size(), start, &read), &reader);
  if (!ok) return fail(reader.error().empty() ? "parse error" : reader.error());
  return reader.settings();
}

std::string format_settings(const Settings& settings) {
  const json value = settings.data_dir ? json(*settings.data_dir) : json(nullptr);
  // The replacing handler writes U+FFFD for bytes that are not UTF-8, where the default one would
  // throw. A folder of /a gives the middle line "dataDir": "/a"; no folder gives null.
  return "{\n  \"dataDir\": " + value.dump(-1, ' ', false, json::error_handler_t::replace) + "\n}";
}

Result<Settings> load_settings(const fs::path& file) {
  if (platform::file_kind(file) == platform::FileKind::missing) return Settings{};
  auto bytes = platform::read_file(file);
  if (!bytes) return bytes.failure();
  if (!is_valid_utf8(bytes.value())) return fail(std::string(kNotUtf8));
  return parse_settings(bytes.value());
}

Status save_settings(const fs::path& file, const Settings& settings) {
  return safe_write(file, format_settings(settings));
}

Result<std::string> default_data_dir(const std::optional<fs::path>& documents_folder) {
  if (!documents_folder) return fail(std::string(kUnknownPath));
  return platform::path_text(*documents_folder / kProductName);
}

Status open_data_dir(std::string_view path, const FolderShower& show_folder) {
  const std::string_view folder = trim_unicode_space(path);
  if (folder.empty()) return fail(std::string(kInvalidFolder));
  std::error_code error;
  // A relative folder is resolved against the process's working directory, and the same absolute
  // path is then created and shown.
  const fs::path absolute = fs::absolute(platform::path_from_text(folder), error);
  if (error) return fail(platform::os_error_text(error.value()));
  if (auto created = platform::create_folders(absolute); !created) return created;
  return show_folder(absolute);
}

}  // namespace dovrel
