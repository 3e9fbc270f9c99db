// The compact JSON text of a value, as the page's bridge reads it. The text is
// the one nlohmann's dump() writes (no indentation, non-ASCII characters as
// they are, ill-formed UTF-8 replaced by U+FFFD), but strings are copied in
// runs rather than character by character: a whole journal folder is
// megabytes of text, and it is sent at every start.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace dovrel {

// Appends the JSON text of `value` to `out`.
void append_json_text(std::string& out, const nlohmann::json& value);

// The JSON text of `value`.
std::string json_text(const nlohmann::json& value);

}  // namespace dovrel
