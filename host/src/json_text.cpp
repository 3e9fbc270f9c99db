#include "json_text.h"

#include "utf8.h"

namespace dovrel {
namespace {

using json = nlohmann::json;

constexpr char kHexDigits[] = "0123456789abcdef";

// A string of well-formed UTF-8: only the quote, the backslash and the control
// characters need escapes; everything between them is copied as it stands.
void append_escaped(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 0xF];
    }
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

void append_string(std::string& out, const std::string& text) {
  if (is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    // Rare (a path or a file name that is not UTF-8): the library's own
    // replacement of each ill-formed part.
    out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

}  // namespace

void append_json_text(std::string& out, const json& value) {
  switch (value.type()) {
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        append_string(out, key);
        out += ':';
        append_json_text(out, member);
      }
      out += '}';
      return;
    }
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const json& item : value) {
        if (!first) out += ',';
        first = false;
        append_json_text(out, item);
      }
      out += ']';
      return;
    }
    case json::value_t::string:
      append_string(out, value.get_ref<const std::string&>());
      return;
    default:
      // Numbers, booleans, null: short, and the library's own form.
      out += value.dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

std::string json_text(const json& value) {
  std::string out;
  append_json_text(out, value);
  return out;
}

}  // namespace dovrel
